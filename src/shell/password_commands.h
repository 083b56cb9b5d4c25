#pragma once

#include "core/json/value.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "passwords/advanced_password_generator.h"
#include "passwords/passphrase_generator.h"
#include "passwords/password_generator.h"
#include "shell/command.h"

namespace kelvora::shell {

// The `options` argument of each generator command: a JSON object (fields by key) or array
// (fields by position); a failure is the invalid-argument text naming `options`.
Result<passwords::PasswordGeneratorOptions> read_password_generator_options_arg(
    const CommandContext& context, json::Value& payload);
Result<passwords::AdvancedPasswordOptions> read_advanced_password_options_arg(
    const CommandContext& context, json::Value& payload);
Result<passwords::PassphraseOptions> read_passphrase_options_arg(const CommandContext& context,
                                                                 json::Value& payload);

// The generator commands: `options` only, randomness from the host; they touch no state.
Result<SecretText> run_generate_password(CommandContext& context, json::Value& payload);
Result<SecretText> run_password_generator_info(CommandContext& context, json::Value& payload);
Result<SecretText> run_generate_advanced_password(CommandContext& context, json::Value& payload);
Result<SecretText> run_generate_passphrase(CommandContext& context, json::Value& payload);

// security_health_report: no arguments; rates the open vault under the session mutex, held
// until the reply is written, with ages measured against the host's clock.
Result<SecretText> run_security_health_report(CommandContext& context, json::Value& payload);

}  // namespace kelvora::shell
