// The subnet-proxy window's route table: rows of the command-line client's route list, of which
// three members are shown.
import type { JsonObject } from './cliAnswers'

export type RouteRow = JsonObject

export const ROUTE_COLUMNS = [
  { label: '主机名', prop: 'hostname', width: 140 },
  { label: '虚拟网IP', prop: 'ipv4', width: 120 },
  { label: '被代理的子网', prop: 'proxy_cidrs', width: undefined },
] as const
