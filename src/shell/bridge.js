// Placed by the shell at the start of every page of the application, before the page's own
// script. Defines invoke(cmd, args): one command call to the application. The arguments object
// travels as a structured clone, read as JSON on the other side; the promise resolves with the
// command's result parsed from JSON, or rejects with an Error whose message is exactly the
// command's error text.
(() => {
  const channel = window.webkit.messageHandlers.tavel;
  const invoke = (cmd, args = {}) =>
    channel.postMessage({ cmd: String(cmd), args }).then(JSON.parse);
  Object.defineProperty(window, "invoke", { value: invoke, enumerable: true });
})();
