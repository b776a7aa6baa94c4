/*
 * A rule qualifies when it holds any character besides "*".
 */
#include "mail/SpamRule.h"

bool UsableSpamRule(const std::string& rule) {
  return rule.find_first_not_of('*') != std::string::npos;
}
