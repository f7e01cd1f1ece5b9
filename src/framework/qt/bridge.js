// The page's side of the bridge, run in every document of the program's own origin before its
// scripts, after the toolkit's qwebchannel.js. Its origin placeholder is replaced by that origin.
//
// window.__ipc: invoke(name, args) -> Promise, listen(event, handler) -> unlisten.
// The native side sends the page only the events it has handlers for: the first handler of an
// event tells it so, the removal of the last one takes it back. Calls and these notes made before
// the channel is up wait in a queue, in their order.
(function () {
  if (window.location.origin !== '%ORIGIN%' || window.__ipc) return;
  var bridge = null, queue = [], nextId = 1, pending = {}, listeners = Object.create(null);
  function toBase64(bytes) {
    var s = '';
    for (var i = 0; i < bytes.length; i++) s += String.fromCharCode(bytes[i]);
    return btoa(s);
  }
  function send(id, name, args) {
    var bytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    var text;
    if (bytes) {
      var view = args instanceof ArrayBuffer ? new Uint8Array(args) : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      text = toBase64(view);
    } else {
      text = JSON.stringify(args === undefined ? {} : args);
    }
    bridge.invoke(id, String(name), text, bytes, function (now) {
      if (now) onResponse(id, now.charAt(0) === 't', now.slice(1));
    });
  }
  function later(fn) {
    if (bridge) fn(); else queue.push(fn);
  }
  function onResponse(id, ok, json) {
    var p = pending[id];
    if (!p) return;
    delete pending[id];
    var value = json === '' ? null : JSON.parse(json);
    if (ok) p.resolve(value); else p.reject(value);
  }
  function onEvent(name, payload) {
    var list = listeners[name];
    if (!list) return;
    var value = payload === '' ? null : JSON.parse(payload);
    list.slice().forEach(function (h) {
      try { h({ event: name, payload: value }); } catch (e) { console.error(e); }
    });
  }
  var ipc = {
    invoke: function (name, args) {
      return new Promise(function (resolve, reject) {
        var id = nextId++;
        pending[id] = { resolve: resolve, reject: reject };
        later(function () { send(id, name, args); });
      });
    },
    listen: function (event, handler) {
      event = String(event);
      var list = listeners[event] = listeners[event] || [];
      list.push(handler);
      if (list.length === 1) later(function () { bridge.hear(event); });
      return function () {
        var list = listeners[event] || [];
        var i = list.indexOf(handler);
        if (i < 0) return;
        list.splice(i, 1);
        if (list.length === 0) {
          delete listeners[event];
          later(function () { bridge.unhear(event); });
        }
      };
    }
  };
  Object.defineProperty(window, '__ipc', { value: Object.freeze(ipc), writable: false, configurable: false });
  // The toolkit admits only XHR, not the Fetch API, for the program's own scheme: such fetches
  // are answered through XHR, which the page's content-security policy governs just the same.
  var nativeFetch = window.fetch, own = new URL('%ORIGIN%/');
  var nullBody = { 101: 1, 103: 1, 204: 1, 205: 1, 304: 1 };
  function aborted() { return new DOMException('The operation was aborted.', 'AbortError'); }
  function headersOf(xhr) {
    var h = new Headers();
    xhr.getAllResponseHeaders().split('\r\n').forEach(function (line) {
      var i = line.indexOf(':');
      if (i > 0) h.append(line.slice(0, i).trim(), line.slice(i + 1).trim());
    });
    return h;
  }
  function fetchOwn(req) {
    return new Promise(function (resolve, reject) {
      if (req.signal.aborted) return reject(aborted());
      var xhr = new XMLHttpRequest();
      xhr.open(req.method, req.url, true);
      xhr.responseType = 'arraybuffer';
      xhr.withCredentials = req.credentials !== 'omit';
      req.headers.forEach(function (v, k) { xhr.setRequestHeader(k, v); });
      xhr.onload = function () {
        var status = xhr.status || 200;
        var res = new Response(nullBody[status] || req.method === 'HEAD' ? null : xhr.response,
                               { status: status, statusText: xhr.statusText, headers: headersOf(xhr) });
        Object.defineProperty(res, 'url', { value: xhr.responseURL || req.url });
        resolve(res);
      };
      xhr.onerror = xhr.ontimeout = function () { reject(new TypeError('Failed to fetch')); };
      xhr.onabort = function () { reject(aborted()); };
      req.signal.addEventListener('abort', function () { xhr.abort(); });
      if (req.method === 'GET' || req.method === 'HEAD') xhr.send();
      else req.arrayBuffer().then(function (b) { xhr.send(b); }, reject);
    });
  }
  window.fetch = function fetch(input, init) {
    var req;
    try { req = new Request(input, init); } catch (e) { return nativeFetch.apply(window, arguments); }
    var url = new URL(req.url);
    if (url.protocol !== own.protocol || url.host !== own.host) return nativeFetch.apply(window, arguments);
    return fetchOwn(req);
  };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.ipc;
    bridge.documentStarted();
    bridge.response.connect(onResponse);
    bridge.event.connect(onEvent);
    queue.splice(0).forEach(function (fn) { fn(); });
  });
})();
