#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace kelvora::shell {

// The language the page is shown in, as its document says (the page keeps the root element's
// lang attribute on its chosen language). A script dialog stops the page's script, so the page
// cannot be asked while one is asked for: a watcher script in a script world of the shell's own
// posts the attribute at each load and whenever it changes, and the shell keeps the last value.
// The page's own world gets no handle to the shell from it.
class PageLanguage {
 public:
  // Installs the watcher in the view's content manager, before the first load; the content
  // manager brings it into every later web process (after a crash, too).
  void watch(WebKitWebView* view);
  // One of lt, en, ru, de, es, fr; "lt" until the page has said otherwise.
  [[nodiscard]] std::string_view code() const { return code_; }
  void take(std::string_view reported);

 private:
  std::string code_ = "lt";
};

}  // namespace kelvora::shell
