#pragma once

#include "core/json/writer.h"
#include "core/secret_buffer.h"
#include "passwords/password_rating.h"
#include "passwords/security_health_report.h"

namespace kelvora::passwords {

// The whole reply, written in one pass into a buffer reserved for its expected size (the texts
// are entry texts: a secret buffer, so any growth wipes the copy it leaves).
SecretText write_security_health_report(const SecurityHealthReport& report);

// The reply of the report of `data` at `now`, each finding written as it is made, none kept:
// the same text as write_security_health_report of build_security_health_report.
SecretText write_security_health_reply(const vault::VaultData& data, Timestamp now);

// One finding object; absent values are written as null, never left out.
void write_security_finding(json::Writer& writer, const SecurityFinding& finding);
void write_password_strength(json::Writer& writer, PasswordStrength strength);
void write_finding_type(json::Writer& writer, FindingType type);
void write_severity(json::Writer& writer, Severity severity);

}  // namespace kelvora::passwords
