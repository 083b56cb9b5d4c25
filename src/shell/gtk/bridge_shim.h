#pragma once

namespace kelvora::shell {

// The start script, run at document start in the top frame: window.__KELVORA__.invoke(cmd, args)
// posts {cmd, payload: JSON text} to the `kelvora` handler and unwraps the envelope the native
// side always answers with, so that a failure rejects with the bare error string.
inline constexpr const char* BRIDGE_SHIM_SCRIPT = R"JS((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.kelvora;
  const post = handler.postMessage.bind(handler);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const invoke = (cmd, args) => {
    let payload;
    try {
      payload = stringify(args === undefined ? {} : args);
    } catch (error) {
      return Promise.reject(String(error));
    }
    return post({ cmd: String(cmd), payload: payload === undefined ? 'null' : payload }).then(
      (reply) => {
        let envelope;
        try {
          envelope = parse(reply);
        } catch (error) {
          throw 'Netinkamas komandos atsakymas';
        }
        if (envelope !== null && typeof envelope === 'object' && envelope.ok === true) {
          return envelope.value;
        }
        throw (envelope !== null && typeof envelope === 'object' && typeof envelope.error === 'string')
          ? envelope.error
          : 'Netinkamas komandos atsakymas';
      },
      (error) => {
        throw String(error && error.message !== undefined ? error.message : error);
      });
  };
  Object.defineProperty(window, '__KELVORA__', {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
)JS";

}  // namespace kelvora::shell
