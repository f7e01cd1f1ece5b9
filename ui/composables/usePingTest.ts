// The ping test: a number of attempts, one second apart, logged line by line.
import { ref } from 'vue'
import { clampPingCount, runPingTest } from '~/logic/ping'
import { notify } from '~/composables/message'
import { runSystemProgram, thisPlatform } from '~/composables/systemProgram'
import { useSleep } from '~/composables/useSleep'
import { useMainStore } from '~/stores/main'

export function usePingTest() {
  const store = useMainStore()
  const address = ref(store.config.ipv4)
  const count = ref(1)
  const pinging = ref(false)
  const log = ref('')
  const sleep = useSleep()

  async function ping() {
    if (address.value === '') {
      notify.error('请输入正确的IP')
      return
    }
    log.value = ''
    pinging.value = true
    try {
      await runPingTest(
        clampPingCount(count.value),
        thisPlatform(),
        () => runSystemProgram('ping', ['-n', '1', address.value]),
        sleep,
        text => (log.value += text),
      )
    } catch (e) {
      console.error(e)
      notify.error('Ping发生错误')
    } finally {
      pinging.value = false
    }
  }

  return { address, count, pinging, log, ping }
}
