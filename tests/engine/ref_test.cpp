// References between components by id: what a reference reads once its target is gone, how a
// spawned copy's references are pointed into the copy, and buttons bound through them.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/engine.h"
#include "engine/ui/button.h"

namespace {

using engine::Engine;
using engine::Ref;
using engine::SceneObject;

class Target final : public engine::Behaviour<Target> {
  public:
    static constexpr const char* kTypeName = "Target";
    int hits = 0;
    int* tally = nullptr;  // counts on past the target's end
    void hit() {
        ++hits;
        if (tally) ++*tally;
    }
};

// Not final: reached through dynamic_cast rather than the type tag.
class Base : public engine::Behaviour<Base> {
  public:
    static constexpr const char* kTypeName = "Base";
    Ref<Target> baseTarget;
    static void describeReferences(engine::ReferenceTable& r) { r.add(&Base::baseTarget); }
};

// Every kind of reference field, and a base with references of its own.
class Holder final : public engine::Behaviour<Holder, Base> {
  public:
    static constexpr const char* kTypeName = "Holder";
    Ref<Target> one;
    Ref<SceneObject> object;
    Ref<engine::Transform> place;
    Ref<Base> base;
    std::vector<Ref<Target>> many;
    std::array<Ref<Target>, 2> pair;
    Ref<Target> undeclared;  // left out of the list below: a copy keeps the template's
    static void describeReferences(engine::ReferenceTable& r) {
        Base::describeReferences(r);
        r.add(&Holder::one);
        r.add(&Holder::object);
        r.add(&Holder::place);
        r.add(&Holder::base);
        r.add(&Holder::many);
        r.add(&Holder::pair);
    }
};

void frame(Engine& e) {
    e.tick(1.0f / 60.0f);
}

TEST(Ref, EmptyAndSetReadAsTheirTarget) {
    Engine e;
    SceneObject& o = e.CreateObject("O");
    auto* t = o.AddComponent<Target>();
    Ref<Target> none;
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_EQ(none.id(), 0u);
    EXPECT_FALSE(none);
    Ref<Target> r = t;
    EXPECT_EQ(r.get(), t);
    EXPECT_EQ(r.id(), t->id());
    r->hit();
    EXPECT_EQ(t->hits, 1);
    r = nullptr;
    EXPECT_EQ(r.get(), nullptr);

    Ref<SceneObject> ro = &o;
    Ref<engine::Transform> rt = &o.transform();
    EXPECT_EQ(ro.get(), &o);
    EXPECT_EQ(rt.get(), &o.transform());
    // Through a base class: a dynamic_cast, so the target of another type reads as null.
    Ref<engine::Component> asComponent = t;
    EXPECT_EQ(asComponent.get(), t);
    // A component that no object holds has no id yet: a reference to it names nothing.
    Target loose;
    Ref<Target> toLoose = &loose;
    EXPECT_EQ(toLoose.get(), nullptr);
    EXPECT_EQ(toLoose.id(), 0u);
}

// Runs `fn` once, in its first Update: what a behaviour does inside a frame.
class Once final : public engine::Behaviour<Once> {
  public:
    static constexpr const char* kTypeName = "Once";
    std::function<void()> fn;
    void Update() override {
        if (fn) std::exchange(fn, nullptr)();
    }
};

// What destroys the target inside a frame, and from which frame on the reference reads null.
TEST(Ref, ATargetThatIsGoneReadsAsNullNeverAsFreedMemory) {
    struct Case {
        const char* name;
        std::function<void(Engine&, SceneObject& parent, SceneObject& obj, Target&)> destroy;
        int frames;  // frames run, the destroying one included, until the target is freed
        bool objectGoes = true;
    };
    const Case cases[] = {
        {"component", [](Engine& e, SceneObject&, SceneObject&, Target& t) { e.Destroy(t); }, 1,
         false},
        {"its object", [](Engine& e, SceneObject&, SceneObject& o, Target&) { e.Destroy(o); }, 1},
        {"an ancestor", [](Engine& e, SceneObject& p, SceneObject&, Target&) { e.Destroy(p); }, 1},
        // 0.05 s counted from the next frame: the end of the fourth frame of 1/60 s.
        {"after a delay",
         [](Engine& e, SceneObject&, SceneObject& o, Target&) { e.Destroy(o, 0.05f); }, 4},
        {"a scene load",
         [](Engine& e, SceneObject&, SceneObject&, Target&) {
             e.LoadScene([](Engine& n) { n.CreateObject("Next"); });
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        SceneObject& parent = e.CreateObject("Parent");
        SceneObject& obj = e.CreateObject("Obj", &parent);
        auto* t = obj.AddComponent<Target>();
        Ref<Target> ref = t;
        Ref<SceneObject> objRef = &obj;
        Ref<engine::Transform> placeRef = &obj.transform();
        Target* seenAfterDestroy = nullptr;
        auto* once = e.CreateObject("Doer").AddComponent<Once>();
        once->fn = [&] {
            c.destroy(e, parent, obj, *t);
            seenAfterDestroy = ref.get();
        };
        int frames = 0;
        while (ref.get() && frames < 10) {
            // Still there until the frame in which it goes has ended, as a pointer would be.
            EXPECT_EQ(ref.get(), t);
            EXPECT_EQ(objRef.get(), &obj);
            EXPECT_EQ(placeRef.get(), &obj.transform());
            frame(e);
            ++frames;
        }
        EXPECT_EQ(seenAfterDestroy, t);
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(ref.get(), nullptr);
        EXPECT_EQ(objRef.get(), c.objectGoes ? nullptr : &obj);
        EXPECT_EQ(placeRef.get(), c.objectGoes ? nullptr : &obj.transform());
        EXPECT_NE(ref.id(), 0u);  // it still names what it referred to
        // Later objects never take a freed id: the reference stays null.
        for (int i = 0; i < 4; ++i)
            e.CreateObject("Later").AddComponent<Target>();
        frame(e);
        EXPECT_EQ(ref.get(), nullptr);
    }
}

TEST(Ref, ReadsThroughItsOwnEngineWhereIdsCoincide) {
    Engine a, b;
    auto* ta = a.CreateObject("A").AddComponent<Target>();
    auto* tb = b.CreateObject("B").AddComponent<Target>();
    ASSERT_EQ(ta->id(), tb->id());  // each engine counts its own ids
    Ref<Target> ra = ta, rb = tb;
    EXPECT_EQ(ra.get(), ta);
    EXPECT_EQ(rb.get(), tb);
    b.Destroy(*tb);
    frame(b);
    EXPECT_EQ(ra.get(), ta);
    EXPECT_EQ(rb.get(), nullptr);
}

// A template with references into itself and out of itself: the copy's inner references name
// the copy's parts, the outer ones stay, whatever the kind of field.
TEST(Ref, SpawnedCopyPointsItsDeclaredReferencesIntoItself) {
    Engine e;
    SceneObject& outside = e.CreateObject("Outside");
    auto* outer = outside.AddComponent<Target>();
    SceneObject& tmpl = e.CreateObject("Template");
    SceneObject& part = e.CreateObject("Part", &tmpl);
    auto* inner = part.AddComponent<Target>();
    auto* innerBase = part.AddComponent<Base>();
    auto* h = tmpl.AddComponent<Holder>();
    h->baseTarget = inner;
    h->one = inner;
    h->object = &part;
    h->place = &part.transform();
    h->base = innerBase;
    h->many = {inner, outer, nullptr, h->one};
    h->pair = {Ref<Target>(outer), Ref<Target>(inner)};
    h->undeclared = inner;

    SceneObject& copy = e.Instantiate(tmpl, nullptr);
    SceneObject* copyPart = copy.Find("Part");
    ASSERT_NE(copyPart, nullptr);
    auto* copyInner = copyPart->GetComponent<Target>();
    auto* c = copy.GetComponent<Holder>();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(copyInner, inner);
    EXPECT_EQ(c->baseTarget.get(), copyInner);
    EXPECT_EQ(c->one.get(), copyInner);
    EXPECT_EQ(c->object.get(), copyPart);
    EXPECT_EQ(c->place.get(), &copyPart->transform());
    EXPECT_EQ(c->base.get(), copyPart->GetComponent<Base>());
    ASSERT_EQ(c->many.size(), 4u);
    EXPECT_EQ(c->many[0].get(), copyInner);
    EXPECT_EQ(c->many[1].get(), outer);
    EXPECT_EQ(c->many[2].get(), nullptr);
    EXPECT_EQ(c->many[3].get(), copyInner);
    EXPECT_EQ(c->pair[0].get(), outer);
    EXPECT_EQ(c->pair[1].get(), copyInner);
    EXPECT_EQ(c->undeclared.get(), inner);  // not listed: not remapped
    // The template itself is untouched.
    EXPECT_EQ(h->one.get(), inner);
    EXPECT_EQ(h->many[0].get(), inner);

    // A copy of the copy points into the second copy; the template going leaves both copies'
    // own references whole and their reference to it null.
    SceneObject& second = e.Instantiate(copy, nullptr);
    auto* s = second.GetComponent<Holder>();
    EXPECT_EQ(s->one.get(), second.Find("Part")->GetComponent<Target>());
    e.Destroy(tmpl);
    frame(e);
    EXPECT_EQ(c->one.get(), copyInner);
    EXPECT_EQ(c->undeclared.get(), nullptr);
    EXPECT_EQ(c->many[1].get(), outer);
}

TEST(Ref, ButtonBoundToAMethodCallsItOnlyWhileTheTargetLives) {
    Engine e;
    auto* button = e.CreateObject("Button").AddComponent<engine::Button>();
    int tally = 0;
    auto target = [&](const char* name) {
        auto* t = e.CreateObject(name).AddComponent<Target>();
        t->tally = &tally;
        return t;
    };
    Target* t = target("Obj");
    button->addListener(Ref<Target>(t), &Target::hit);
    frame(e);
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(tally, 1);
    e.Destroy(t->object());        // outside a frame: at once
    EXPECT_TRUE(button->Click());  // the click lands, and calls nothing
    EXPECT_EQ(tally, 1);
    ASSERT_EQ(button->listenerCount(), 1);

    // The first listener destroys the target of the second: outside a frame it is freed at
    // once and the second calls nothing; inside a frame it lives to the frame's end.
    Target* t2 = target("Obj2");
    auto* button2 = e.CreateObject("Button2").AddComponent<engine::Button>();
    button2->addListener([&e, r = Ref<Target>(t2)] {
        if (Target* x = r) e.Destroy(x->object());
    });
    button2->addListener(Ref<Target>(t2), &Target::hit);
    frame(e);
    button2->Click();
    EXPECT_EQ(tally, 1);

    Target* t3 = target("Obj3");
    auto* button3 = e.CreateObject("Button3").AddComponent<engine::Button>();
    button3->addListener([&e, r = Ref<Target>(t3)] {
        if (Target* x = r) e.Destroy(x->object());
    });
    button3->addListener(Ref<Target>(t3), &Target::hit);
    auto* once = e.CreateObject("Doer").AddComponent<Once>();
    once->fn = [button3] { button3->Click(); };
    frame(e);
    EXPECT_EQ(tally, 2);
    EXPECT_TRUE(button3->Click());
    EXPECT_EQ(tally, 2);
}

}  // namespace
