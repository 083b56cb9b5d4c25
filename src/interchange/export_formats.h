#pragma once

#include "core/result.h"
#include "core/secret_buffer.h"
#include "vault/vault_records.h"

namespace kelvora::interchange {

// The plain CSV export: header title,username,password,url,notes,category,totp_secret, one
// record per entry in vault order, LF after every record, a field quoted only when it holds a
// comma, a double quote, CR or LF.
SecretText encode_csv_export(const vault::VaultData& data);

// The plain JSON export: the vault data in its indented form.
SecretText encode_json_export(const vault::VaultData& data);

}  // namespace kelvora::interchange
