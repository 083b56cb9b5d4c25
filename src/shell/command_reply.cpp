#include "shell/command_reply.h"

#include "core/json/writer.h"
#include "shell/dispatcher_texts.h"

namespace kelvora::shell {

SecretText null_reply() {
  return SecretText(std::string_view("null"));
}

SecretText string_reply(SecretText text) {
  json::Writer writer;
  writer.reserve(text.size() + 2);
  writer.string(text);
  return writer.take();
}

}  // namespace kelvora::shell
