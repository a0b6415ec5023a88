#pragma once
#include <cstdint>

namespace ads {

// The language the interface shows: 1 Chinese, 2 English. Until the language manager is in
// the game, this answers as its language query does: Chinese exactly when the ad manager's
// region flag is set, read afresh at every call (English without an ad manager).
int32_t shownLanguageType();

}  // namespace ads
