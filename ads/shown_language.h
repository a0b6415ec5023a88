#pragma once
#include <cstdint>

namespace ads {

// The language the interface shows: 1 Chinese, 2 English. The language manager's query once a
// manager has been made (it registers itself here); before that, as that query answers:
// Chinese exactly when the ad manager's region flag is set, read afresh at every call
// (English without an ad manager).
int32_t shownLanguageType();

// The language manager's query; the manager registers it when it is made.
void setLanguageQuery(int (*query)());

}  // namespace ads
