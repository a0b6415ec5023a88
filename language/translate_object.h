#pragma once
#include "engine/scene/component.h"

namespace language {

// Translates its own object's subtree into the shown language once, before its first frame.
class TranslateObject : public engine::Behaviour<TranslateObject> {
  public:
    static constexpr const char* kTypeName = "TranslateObject";
    void Start() override;
};

// Translates its own object's subtree every time the object is activated, for labels whose
// panel shows and hides. It belongs on a label: it logs the label's text, then translates;
// on an object without a label it does nothing.
class TranslateObject_enable : public engine::Behaviour<TranslateObject_enable> {
  public:
    static constexpr const char* kTypeName = "TranslateObject_enable";
    void OnEnable() override;
    void changetext();
    static void describeMethods(engine::MethodTable& t);
};

}  // namespace language
