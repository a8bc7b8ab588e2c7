#pragma once

#include <QString>

namespace lirune {

// The two legal texts the signed-out pages ask the user to accept.
enum class AgreementType { userAgreement, privacyPolicy };

// GET "/app/user-agreement" or "/app/privacy-policy".
QString agreementEndpoint(AgreementType type);
// "用户协议" or "隐私政策": the title while the server has sent none.
QString agreementFallbackTitle(AgreementType type);

} // namespace lirune
