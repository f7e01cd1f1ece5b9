// Addresses of local files for the web view (game covers): the native asset protocol serves them
// only inside its scope, the cover folder `lanvora/gameList/` and the files picked in the dialog.
const ASSET_ORIGIN = 'lanvora-asset://localhost/'

/** The asset-protocol address of an absolute local path, loadable in an `img` element. */
export function convertFileSrc(path: string): string {
  return ASSET_ORIGIN + encodeURIComponent(path)
}
