#pragma once
#include <cstdint>

#include "engine/scene/component.h"

namespace language {

enum class showType : int32_t { chinese_show = 0, english_show = 1 };

// Shows its object only in one language: before the first frame and whenever the object is
// activated, an object of the other language deactivates itself.
class Chinese_show : public engine::Behaviour<Chinese_show> {
  public:
    static constexpr const char* kTypeName = "Chinese_show";
    showType chinaShow = showType::chinese_show;

    void OnEnable() override;
    void Start() override;
    void showorhide();
    static void describeMethods(engine::MethodTable& t);
};

}  // namespace language
