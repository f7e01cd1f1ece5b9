// What the application says of itself.
import { invoke } from './ipc'

export const getName = () => invoke<string>('app:name', {})
export const getVersion = () => invoke<string>('app:version', {})
export const getIdentifier = () => invoke<string>('app:identifier', {})
/** null: the program runs from its own folder, not from an installed package. */
export const getBundleType = () => invoke<string | null>('app:bundle_type', {})
export const getFrameworkVersion = () => invoke<string>('app:framework_version', {})
