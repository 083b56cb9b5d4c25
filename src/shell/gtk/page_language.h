#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace kelvora::shell {

// The language the page is shown in, as its document says (the page keeps the root element's
// lang attribute on its chosen language). A script dialog stops the page's script, so the page
// cannot be asked while one is asked for: the shell reads the attribute ahead, after each load
// and at each key or button press in the view. The page changes language only on such input,
// and any dialog after a change follows more input, so the value read is the one in force.
class PageLanguage {
 public:
  void watch(WebKitWebView* view);
  // One of lt, en, ru, de, es, fr; "lt" until the page has said otherwise.
  [[nodiscard]] std::string_view code() const { return code_; }
  void refresh(WebKitWebView* view);
  void take(std::string_view reported);

 private:
  std::string code_ = "lt";
};

}  // namespace kelvora::shell
