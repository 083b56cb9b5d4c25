#include "shell/open_entry_url_command.h"

#include "shell/argument_readers.h"
#include "shell/command_reply.h"
#include "shell/entry_url.h"
#include "vault/entry_editing.h"
#include "vault/session_access.h"

namespace kelvora::shell {

Result<SecretText> run_open_entry_url(CommandContext& context, json::Value& payload) {
  KELVORA_TRY_ASSIGN(Uuid id, read_uuid_arg(context, payload, "id"));
  KELVORA_TRY_ASSIGN(SecretText language, read_text_arg(context, payload, "language"));
  // The address is the entry's: held only in secret buffers, so a lock leaves none of it.
  SecretText href;
  {
    KELVORA_TRY_ASSIGN(vault::SessionAccess access, vault::with_session(context.state.session));
    const vault::Entry* entry = vault::find_entry(access->vault_data, id);
    if (entry == nullptr) return vault::entry_not_found_error();
    KELVORA_TRY_ASSIGN(href, entry_href(entry->url.view()));
  }
  KELVORA_TRY_ASSIGN(OpenUrlQuestion question, open_url_question(language.view(), href.view()));
  KELVORA_TRY_ASSIGN(bool yes, context.host.dialogs().ask_yes_no(question.title, question.text));
  if (yes) KELVORA_TRY(context.host.browser().open_uri(href));
  return null_reply();
}

}  // namespace kelvora::shell
