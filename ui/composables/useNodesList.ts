// The public node list: refreshes from the node-list service (at once, then every minute),
// search, the table's selection kept across refreshes, and adding the chosen nodes to the relay
// servers of the room.
import { useIntervalFn } from '@vueuse/core'
import type { TableInstance } from 'element-plus'
import { computed, nextTick, onMounted, ref, shallowRef, watch } from 'vue'
import { failureReason, latestWins } from '~/logic/helpers'
import { addNodes, formatClock, nodesFailedMessage, readNodesAnswer, rowsToReselect, searchNodes, type NodeRecord, type NodesAnswer } from '~/logic/nodes'
import { notify } from '~/composables/message'
import { listenStoreChanges } from '~/composables/storeSync'
import { fetchNodesList } from '~/platform/nodesList'
import { useMainStore } from '~/stores/main'

const REFRESH_MS = 60000

export function useNodesList() {
  const store = useMainStore()
  listenStoreChanges()

  const nodes = shallowRef<NodeRecord[]>([])
  const loading = ref(false)
  /** Why the last refresh brought no list; "" after one that did. */
  const failure = ref('')
  const lastUpdate = ref('')
  const selection = shallowRef<NodeRecord[]>([])
  const search = ref('')
  const table = ref<TableInstance>()
  const rows = computed(() => searchNodes(nodes.value, search.value))

  // Only the newest refresh writes the list, so a slow answer never replaces a newer one.
  const beginFetch = latestWins()
  /** Refreshes the list; a timed refresh that fails as the one before it says nothing new. */
  async function fetchNodes({ timed = false } = {}) {
    const isLatest = beginFetch()
    loading.value = true
    let answer: NodesAnswer
    try {
      answer = readNodesAnswer(await fetchNodesList(1, 1000))
    } catch (e) {
      answer = { failure: failureReason(e) }
    }
    if (!isLatest()) return
    loading.value = false
    // A failed refresh keeps the list it had and says why.
    if ('failure' in answer) {
      console.error('获取节点数据失败:', answer.failure)
      const repeated = timed && answer.failure === failure.value
      failure.value = answer.failure
      if (!repeated) notify.error(nodesFailedMessage(answer.failure))
      return
    }
    failure.value = ''
    nodes.value = answer.nodes
    lastUpdate.value = formatClock(new Date())
  }

  const timer = useIntervalFn(() => fetchNodes({ timed: true }), REFRESH_MS, { immediate: false })
  onMounted(async () => {
    await fetchNodes()
    timer.resume()
  })

  // The table forgets its selection when its rows change; the nodes chosen before are chosen again.
  watch(rows, async shown => {
    await nextTick()
    for (const row of rowsToReselect(shown, selection.value)) table.value?.toggleRowSelection(row, true)
  })

  const takeTableSelection = () => {
    selection.value = table.value?.getSelectionRows() ?? []
  }
  function onRowClick(row: NodeRecord) {
    table.value?.toggleRowSelection(row)
    takeTableSelection()
  }

  function addSelectedServers() {
    const chosen = selection.value
    if (chosen.length === 0) {
      notify.warning('请先选择要添加的服务器')
      return
    }
    try {
      const next = addNodes(chosen, {
        basePeers: store.basePeers,
        serverUrl: store.config.serverUrl,
        protocol: store.config.protocol,
      })
      store.basePeers = next.basePeers
      store.config.serverUrl = next.serverUrl
      store.config.protocol = next.protocol
      notify.success(`${chosen.length} 个服务器，添加成功`)
      table.value?.clearSelection()
      selection.value = []
    } catch (e) {
      console.error('处理选中服务器失败:', e)
      notify.error('处理选中服务器失败')
    }
  }

  return {
    rows,
    loading,
    failure,
    lastUpdate,
    selection,
    search,
    table,
    fetchNodes,
    takeTableSelection,
    onRowClick,
    addSelectedServers,
  }
}
