// Rounds in which the launcher and the reference program run side by side, so that a change of
// the machine's load falls on both alike; both are stopped at the end of each round, also when
// the measurement fails.
export async function sideBySideRounds(rounds, startOurs, startReference, measure) {
  for (let r = 0; r < rounds; r++) {
    const ours = await startOurs()
    const reference = await startReference()
    try {
      await measure(ours, reference, r)
    } finally {
      await ours.stop()
      await reference.stop()
    }
  }
}
