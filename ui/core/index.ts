// Pure logic of the interface (no DOM, no native calls), shared by the pages.
export {}
