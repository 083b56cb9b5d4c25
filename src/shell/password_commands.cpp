#include "shell/password_commands.h"

#include "core/json/record_reader.h"
#include "passwords/advanced_password_json.h"
#include "passwords/passphrase_json.h"
#include "passwords/password_generator_json.h"
#include "passwords/security_health_json.h"
#include "passwords/security_health_report.h"
#include "shell/argument_readers.h"
#include "vault/session_access.h"

namespace kelvora::shell {

namespace {

constexpr std::string_view kOptionsKey = "options";

}  // namespace

Result<passwords::PasswordGeneratorOptions> read_password_generator_options_arg(
    const CommandContext& context, json::Value& payload) {
  return read_record_arg(context, payload, kOptionsKey,
                         json::record_expecting(passwords::kPasswordGeneratorOptionsShape),
                         passwords::read_password_generator_options_object,
                         passwords::read_password_generator_options_array);
}

Result<passwords::AdvancedPasswordOptions> read_advanced_password_options_arg(
    const CommandContext& context, json::Value& payload) {
  return read_record_arg(context, payload, kOptionsKey,
                         json::record_expecting(passwords::kAdvancedPasswordOptionsShape),
                         passwords::read_advanced_password_options_object,
                         passwords::read_advanced_password_options_array);
}

Result<passwords::PassphraseOptions> read_passphrase_options_arg(const CommandContext& context,
                                                                 json::Value& payload) {
  return read_record_arg(
      context, payload, kOptionsKey, json::record_expecting(passwords::kPassphraseOptionsShape),
      passwords::read_passphrase_options_object, passwords::read_passphrase_options_array);
}

Result<SecretText> run_generate_password(CommandContext& context, json::Value& payload) {
  KELVORA_TRY_ASSIGN(const auto options, read_password_generator_options_arg(context, payload));
  KELVORA_TRY_ASSIGN(const auto generated,
                     passwords::generate_password(options, context.host.random()));
  return passwords::write_generated_password(generated);
}

Result<SecretText> run_password_generator_info(CommandContext& context, json::Value& payload) {
  KELVORA_TRY_ASSIGN(const auto options, read_password_generator_options_arg(context, payload));
  KELVORA_TRY_ASSIGN(const auto info, passwords::password_generator_info(options));
  return passwords::write_password_generator_info(info);
}

Result<SecretText> run_generate_advanced_password(CommandContext& context, json::Value& payload) {
  KELVORA_TRY_ASSIGN(const auto options, read_advanced_password_options_arg(context, payload));
  KELVORA_TRY_ASSIGN(const auto result,
                     passwords::generate_advanced_password(options, context.host.random()));
  return passwords::write_advanced_password_result(result);
}

Result<SecretText> run_generate_passphrase(CommandContext& context, json::Value& payload) {
  KELVORA_TRY_ASSIGN(const auto options, read_passphrase_options_arg(context, payload));
  KELVORA_TRY_ASSIGN(const auto generated,
                     passwords::generate_passphrase(options, context.host.random()));
  return passwords::write_generated_passphrase(generated);
}

Result<SecretText> run_security_health_report(CommandContext& context, json::Value& /*payload*/) {
  // The access holds the session mutex until this returns: the findings borrow the entries'
  // texts and are written out as they are made, before the texts can change.
  KELVORA_TRY_ASSIGN(vault::SessionAccess access, vault::with_session(context.state.session));
  const Timestamp now = context.host.clock().now();
  return passwords::write_security_health_reply(access->vault_data, now);
}

}  // namespace kelvora::shell
