// The plain forms of address, host name and message id that corporate mail accepts. What passes holds no
// white space, quote or control character, and so can stand in a header or a command as it is.
#pragma once

#include <string_view>

namespace tavix::corporate_mail {

// At least two labels.
bool valid_mail_domain(std::string_view domain);
// No quoted local part, comment or display name.
bool valid_mail_address(std::string_view address);
// With its angle brackets.
bool valid_message_id(std::string_view id);

}  // namespace tavix::corporate_mail
