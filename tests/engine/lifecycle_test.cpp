// The component lifecycle, activation, spawning and destruction, as a mainstream engine runs
// them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/scene/engine.h"

namespace {

using engine::Engine;
using engine::SceneObject;

// Runs small scenes through the engine and compares the exact order of behaviour callbacks with an
// expected list. Recorder reports each call as text through this pointer, which the fixture aims
// at its own vector while a test body runs, so engines built locally inside a test feed the same
// list as the fixture's engine. The usual path is to build objects, call take() to drop the setup
// events, act or advance a frame, then take() again and compare. Hooks on Recorder let a test run
// its own code from inside Update, Start or a named call, which is how spawning, destroying and
// loading in the middle of a frame are exercised.
std::vector<std::string>* gEvents = nullptr;

// Records every lifecycle call as "name:Call".
class Recorder : public engine::Behaviour<Recorder> {
  public:
    static constexpr const char* kTypeName = "Recorder";
    std::string label = "r";
    // Settings a scene author fills in; checked in Awake.
    int setting = 0;
    // Starts at -1, which differs from the default setting of 0, so "Awake has not run" can be
    // told from "Awake saw the default".
    int seenSettingInAwake = -1;
    std::function<void(Recorder&)> onUpdate;
    std::function<void(Recorder&)> onStart;
    std::function<void()> onPing;
    int updates = 0;

    void Awake() override {
        seenSettingInAwake = setting;
        rec("Awake");
    }
    void OnEnable() override { rec("OnEnable"); }
    void Start() override {
        rec("Start");
        if (onStart) onStart(*this);
    }
    void Update() override {
        // Counted before the hook runs, so a hook that tests updates == 1 acts in the first Update
        // and in no later one.
        ++updates;
        rec("Update");
        if (onUpdate) onUpdate(*this);
    }
    void OnDisable() override { rec("OnDisable"); }
    void OnDestroy() override { rec("OnDestroy"); }
    // Reached by name through Invoke and SendMessage. The event is recorded before the hook runs,
    // so it comes ahead of whatever the hook causes.
    void ping() {
        rec("ping");
        if (onPing) onPing();
    }
    void number(int v) { rec("number" + std::to_string(v)); }
    // The strings given here are the names Invoke and SendMessage look up; renaming one breaks the
    // tests that call it by text. number takes an int, so its text argument has to be parsed
    // first, while ping takes none.
    static void describeMethods(engine::MethodTable& t) {
        t.add("ping", &Recorder::ping);
        t.add("number", &Recorder::number);
    }

  private:
    void rec(const std::string& what) {
        // The pointer is null outside a test body, so a callback that arrives while the fixture's
        // engine is being torn down is dropped.
        if (gEvents) gEvents->push_back(label + ":" + what);
    }
};

// Holds references that a spawned copy must point into itself.
class Linker : public engine::Behaviour<Linker> {
  public:
    static constexpr const char* kTypeName = "Linker";
    engine::Ref<SceneObject> target;
    engine::Ref<Recorder> recorder;
    // Lists the fields holding references, so that Instantiate can redirect those that point
    // inside the copied subtree.
    static void describeReferences(engine::ReferenceTable& r) {
        r.add(&Linker::target);
        r.add(&Linker::recorder);
    }
};

class LifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override { gEvents = &events; }
    // Runs before the fixture's members are destroyed, so nothing is recorded during the
    // destruction of e.
    void TearDown() override { gEvents = nullptr; }
    // Swaps an empty vector in and returns the old contents. gEvents stays valid because the
    // vector object itself stays where it is.
    std::vector<std::string> take() { return std::exchange(events, {}); }
    void frame() { e.tick(1.0f / 60.0f); }

    // Declared before e and therefore destroyed after it, as members are destroyed in reverse
    // order.
    std::vector<std::string> events;
    Engine e;
};

using Events = std::vector<std::string>;

TEST_F(LifecycleTest, SceneLoadWakesWithSettingsThenStartsBeforeFirstUpdate) {
    Recorder* a = nullptr;
    // Waking is held back until this builder returns: label and setting are assigned after
    // AddComponent, yet Awake sees 7 and records "a".
    e.LoadScene([&](Engine& en) {
        auto& o = en.CreateObject("A");
        a = o.AddComponent<Recorder>();
        a->label = "a";
        a->setting = 7;
        auto& hidden = en.CreateObject("Hidden");
        // Switched off before the component is added; its Awake then waits for the first
        // activation.
        hidden.SetActive(false);
        hidden.AddComponent<Recorder>()->label = "h";
    });
    EXPECT_EQ(a->seenSettingInAwake, 7);
    EXPECT_EQ(take(), (Events{"a:Awake", "a:OnEnable"}));  // inactive objects wait
    frame();
    EXPECT_EQ(take(), (Events{"a:Start", "a:Update"}));
    frame();
    EXPECT_EQ(take(), (Events{"a:Update"}));
    // Found by path because Find skips inactive objects. Awake and OnEnable run inside SetActive
    // itself, while Start waits for the next frame.
    e.FindPath("Hidden")->SetActive(true);
    EXPECT_EQ(take(), (Events{"h:Awake", "h:OnEnable"}));
    frame();
    // Starts form a pass of their own ahead of the updates: h:Start comes before a:Update although
    // "A" is the older object.
    EXPECT_EQ(take(), (Events{"h:Start", "a:Update", "h:Update"}));
}

TEST_F(LifecycleTest, ActivationCases) {
    struct Case {
        const char* name;
        std::function<void(SceneObject& parent, SceneObject& child)> act;
        Events expected;
        // State of the object, not of its component: it stays true in the case that only disables
        // the Recorder.
        bool childActiveInHierarchy;
    };
    std::vector<Case> cases = {
        {"deactivate parent",
         [](SceneObject& p, SceneObject&) { p.SetActive(false); },
         {"c:OnDisable"},
         false},
        {"deactivate child",
         [](SceneObject&, SceneObject& c) { c.SetActive(false); },
         {"c:OnDisable"},
         false},
        {"child off, then parent off: nothing more",
         [](SceneObject& p, SceneObject& c) {
             // The child's own switch already produced OnDisable, so turning the parent off
             // afterwards finds nothing left to disable and adds no second event.
             c.SetActive(false);
             p.SetActive(false);
         },
         {"c:OnDisable"},
         false},
        {"parent off and on: enable again, no second Start",
         [](SceneObject& p, SceneObject&) {
             // Start was used up in the frame run before act, so switching back on gives OnEnable
             // alone.
             p.SetActive(false);
             p.SetActive(true);
         },
         {"c:OnDisable", "c:OnEnable"},
         true},
        {"child off, parent off, parent on: child stays off",
         [](SceneObject& p, SceneObject& c) {
             // The child's own flag is kept apart from its parent's. Reactivating the parent
             // restores only children whose own flag is still on.
             c.SetActive(false);
             p.SetActive(false);
             p.SetActive(true);
         },
         {"c:OnDisable"},
         false},
        {"component disabled",
         [](SceneObject&, SceneObject& c) { c.GetComponent<Recorder>()->setEnabled(false); },
         {"c:OnDisable"},
         true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Engine en;
        SceneObject& p = en.CreateObject("P");
        SceneObject& c = en.CreateObject("C", &p);
        c.AddComponent<Recorder>()->label = "c";
        // One full frame gets Awake, OnEnable, Start and Update out of the way, so the events
        // compared below come from act alone.
        en.tick(0.016f);
        take();
        tc.act(p, c);
        EXPECT_EQ(take(), tc.expected);
        EXPECT_EQ(c.activeInHierarchy(), tc.childActiveInHierarchy);
        int before = c.GetComponent<Recorder>()->updates;
        en.tick(0.016f);
        bool updated = c.GetComponent<Recorder>()->updates > before;
        // Update needs both conditions. With the component disabled the object is still active, so
        // true && false expects no update.
        EXPECT_EQ(updated, tc.childActiveInHierarchy && c.GetComponent<Recorder>()->enabled());
        take();
    }
}

TEST_F(LifecycleTest, SpawnDuringUpdateStartsNextFrameBeforeItsFirstUpdate) {
    SceneObject& tmpl = e.CreateObject("Template");
    // Inactive before it gets its Recorder, so the template never wakes and any "copy:" event must
    // come from the spawned object.
    tmpl.SetActive(false);
    tmpl.AddComponent<Recorder>()->label = "copy";
    SceneObject& spawner = e.CreateObject("Spawner");
    auto* s = spawner.AddComponent<Recorder>();
    s->label = "s";
    s->onUpdate = [&](Recorder& r) {
        // Limits the spawn to the first Update; without it each frame would add another copy.
        if (r.updates == 1) {
            SceneObject& c = e.Instantiate(tmpl, nullptr);
            // The copy is inactive like its template, so this call wakes it, inside the spawner's
            // Update. Its label was copied beforehand, which is why Awake already records "copy".
            c.SetActive(true);
        }
    };
    take();
    frame();
    EXPECT_EQ(take(), (Events{"s:Start", "s:Update", "copy:Awake", "copy:OnEnable"}));
    frame();
    // The Start owed from the previous frame runs before any update of this one, even that of the
    // older spawner.
    EXPECT_EQ(take(), (Events{"copy:Start", "s:Update", "copy:Update"}));
}

TEST_F(LifecycleTest, DestroyInsideOwnUpdateFinishesTheFrame) {
    SceneObject& a = e.CreateObject("A");
    SceneObject& b = e.CreateObject("B");
    auto* ra = a.AddComponent<Recorder>();
    ra->label = "a";
    b.AddComponent<Recorder>()->label = "b";
    ra->onUpdate = [&](Recorder& r) {
        // Destroy only marks the object here. The reference stays usable for the rest of the hook,
        // b still gets its Update, and OnDisable and OnDestroy follow after the updates.
        e.Destroy(r.object());
        e.Destroy(r.object());  // twice is harmless
        EXPECT_TRUE(r.object().pendingDestroy());
    };
    frame();
    // Made at run time, so they woke at once, before their labels were set.
    EXPECT_EQ(take(), (Events{"r:Awake", "r:OnEnable", "r:Awake", "r:OnEnable", "a:Start",
                              "b:Start", "a:Update", "b:Update", "a:OnDisable", "a:OnDestroy"}));
    EXPECT_EQ(e.Find("A"), nullptr);
    frame();
    EXPECT_EQ(take(), (Events{"b:Update"}));
}

TEST_F(LifecycleTest, DestroyWithDelayAndComponentDestroy) {
    SceneObject& a = e.CreateObject("A");
    a.AddComponent<Recorder>()->label = "a";
    e.Destroy(a, 0.05f);  // three frames of 1/60 s
    frame();
    frame();
    // Two frames make about 0.033 s, short of the 0.05 s delay; the third reaches it and the
    // object goes within that tick.
    EXPECT_NE(e.Find("A"), nullptr);
    frame();
    EXPECT_EQ(e.Find("A"), nullptr);

    SceneObject& b = e.CreateObject("B");
    auto* rb = b.AddComponent<Recorder>();
    rb->label = "b";
    take();
    // Outside a frame a component goes at once: both callbacks are recorded without a tick, and
    // the object that held it remains.
    e.Destroy(*rb);
    EXPECT_EQ(take(), (Events{"b:OnDisable", "b:OnDestroy"}));
    EXPECT_EQ(b.GetComponent<Recorder>(), nullptr);
    EXPECT_NE(e.Find("B"), nullptr);
}

TEST_F(LifecycleTest, DelayedCallsAndRoutinesAcrossDeactivationAndDestruction) {
    struct Case {
        const char* name;
        std::function<void(SceneObject&)> act;  // applied right after scheduling
        bool invokeFires;
        // The start counts as step 1, the first resume as 2 and the end of the timed wait as 3. A
        // value of 1 therefore means the routine was never resumed.
        int routineSteps;  // how far the routine gets in 5 frames
    };
    std::vector<Case> cases = {
        {"left alone", [](SceneObject&) {}, true, 3},
        {"deactivated: delayed call still fires, routine ends",
         [](SceneObject& o) { o.SetActive(false); }, true, 1},
        {"deactivated and reactivated: routine does not come back",
         [](SceneObject& o) {
             o.SetActive(false);
             o.SetActive(true);
         },
         true, 1},
        {"destroyed: both dropped", [&](SceneObject& o) { o.engine().Destroy(o); }, false, 1},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Engine en;
        SceneObject& o = en.CreateObject("O");
        auto* r = o.AddComponent<Recorder>();
        r->label = "o";
        int steps = 0;
        // The counter is passed as a parameter because parameters are copied into the coroutine
        // frame, whereas captures would stay in the lambda object.
        auto routine = [](int* n) -> engine::Routine {
            ++*n;
            co_await engine::NextFrame{};
            ++*n;
            // 0.03 s is just under two frames of 1/60 s, so an undisturbed routine finishes well
            // within the five frames run below.
            co_await engine::WaitSeconds{0.03f};
            ++*n;
        };
        r->Invoke("ping", 0.02f);
        r->StartCoroutine(routine(&steps));
        EXPECT_EQ(steps, 1);  // runs at once up to its first wait
        tc.act(o);
        take();
        // In the destroyed case o and r no longer refer to living objects after these ticks, so
        // the checks below read only local values.
        for (int i = 0; i < 5; ++i)
            en.tick(1.0f / 60.0f);
        auto ev = take();
        bool fired = std::find(ev.begin(), ev.end(), "o:ping") != ev.end();
        EXPECT_EQ(fired, tc.invokeFires);
        EXPECT_EQ(steps, tc.routineSteps);
    }
}

TEST_F(LifecycleTest, WaitUntilAndUnknownInvoke) {
    SceneObject& o = e.CreateObject("O");
    auto* r = o.AddComponent<Recorder>();
    bool ready = false;
    bool done = false;
    // This lambda is a temporary that dies at the end of the statement while the routine lives on.
    // The flags travel as pointer parameters, held in the coroutine frame; captures would dangle
    // at the first resume.
    r->StartCoroutine([](bool* rd, bool* dn) -> engine::Routine {
        co_await engine::WaitUntil{[rd] { return *rd; }};
        *dn = true;
    }(&ready, &done));
    frame();
    frame();
    EXPECT_FALSE(done);
    // The condition is tested again in a later frame, so setting the flag does nothing by itself;
    // the next tick lets the routine run to its end.
    ready = true;
    frame();
    EXPECT_TRUE(done);
    // An unknown name is reported to the log by Invoke itself, before any tick, and nothing is
    // thrown.
    r->Invoke("nope", 0.0f);
    EXPECT_NE(e.log().history().back().find("couldn't be called"), std::string::npos);
}

TEST_F(LifecycleTest, InstantiateCopiesSubtreeAndRemapsInnerReferences) {
    SceneObject& outside = e.CreateObject("Outside");
    SceneObject& tmpl = e.CreateObject("Bubble");
    tmpl.setTag("Soap");
    tmpl.transform().setLocalPosition({1, 2, 3});
    SceneObject& part = e.CreateObject("Part", &tmpl);
    auto* rec = part.AddComponent<Recorder>();
    // Set after the original has already woken with 0, so a 42 in the copy's seenSettingInAwake
    // can only come from the copy's own Awake.
    rec->setting = 42;
    auto* link = tmpl.AddComponent<Linker>();
    link->target = &part;
    link->recorder = rec;
    // A second component of the same type on the same object. The copy must keep both and their
    // order, since links[0] and links[1] are told apart by position below.
    auto* outerLink = tmpl.AddComponent<Linker>();
    outerLink->target = &outside;

    SceneObject& parent = e.CreateObject("Parent");
    parent.transform().setLocalPosition({10, 0, 0});
    // The copy keeps the template's local placement under its new parent: local (1, 2, 3) below a
    // parent at (10, 0, 0) gives world (11, 2, 3).
    SceneObject& copy = e.Instantiate(tmpl, &parent);
    EXPECT_EQ(copy.parent(), &parent);
    EXPECT_EQ(copy.tag(), "Soap");
    EXPECT_EQ(copy.transform().localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(copy.transform().position(), glm::vec3(11, 2, 3));
    SceneObject* copyPart = copy.Find("Part");
    ASSERT_NE(copyPart, nullptr);
    ASSERT_NE(copyPart, &part);
    auto links = copy.GetComponentsInChildren<Linker>();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0]->target, copyPart);
    EXPECT_EQ(links[0]->recorder, copyPart->GetComponent<Recorder>());
    EXPECT_EQ(links[0]->recorder->setting, 42);
    // Values are copied before the copy wakes, so its Awake already sees them.
    EXPECT_EQ(links[0]->recorder->seenSettingInAwake, 42);
    EXPECT_EQ(links[1]->target, &outside);  // outside the template: unchanged
}

TEST_F(LifecycleTest, FindingObjectsAndComponents) {
    SceneObject& root = e.CreateObject("Root");
    SceneObject& a = e.CreateObject("A", &root);
    SceneObject& a1 = e.CreateObject("A1", &a);
    SceneObject& b = e.CreateObject("B", &root);
    SceneObject& hidden = e.CreateObject("Hidden", &b);
    hidden.SetActive(false);
    root.AddComponent<Recorder>()->label = "root";
    a1.AddComponent<Recorder>()->label = "a1";
    // Added before b's component on purpose for the check below: results follow the tree, where B
    // comes before Hidden, not the order of adding.
    hidden.AddComponent<Recorder>()->label = "hidden";
    b.AddComponent<Recorder>()->label = "b";

    std::vector<std::string> order;
    // Depth first, parent before children, siblings in creation order, inactive objects included.
    root.walk([&](SceneObject& o) { order.push_back(o.name()); });
    EXPECT_EQ(order, (Events{"Root", "A", "A1", "B", "Hidden"}));

    EXPECT_EQ(e.Find("Hidden"), nullptr);  // active objects only
    EXPECT_EQ(e.Find("A1"), &a1);
    EXPECT_EQ(e.FindPath("Root/B/Hidden"), &hidden);  // paths reach inactive ones
    EXPECT_EQ(e.FindPath("Root/Nope"), nullptr);
    // The path is relative to the object searched, so it leaves out "Root".
    EXPECT_EQ(root.Find("A/A1"), &a1);

    auto labels = [](const std::vector<Recorder*>& v) {
        std::vector<std::string> out;
        for (auto* r : v)
            out.push_back(r->label);
        return out;
    };
    // Inactive objects are skipped unless the argument is true.
    EXPECT_EQ(labels(root.GetComponentsInChildren<Recorder>()), (Events{"root", "a1", "b"}));
    EXPECT_EQ(labels(root.GetComponentsInChildren<Recorder>(true)),
              (Events{"root", "a1", "b", "hidden"}));
    EXPECT_EQ(a1.GetComponentInParent<Recorder>()->label, "a1");
    // The search begins at the object itself and then climbs: a1 finds its own component, while A
    // has none and gets Root's.
    EXPECT_EQ(a.GetComponentInParent<Recorder>()->label, "root");
    EXPECT_EQ(hidden.GetComponentInParent<Recorder>()->label, "hidden");
}

TEST_F(LifecycleTest, SendMessageByName) {
    SceneObject& o = e.CreateObject("ADManager");
    o.AddComponent<Recorder>()->label = "m";
    take();
    struct Case {
        const char* method;
        const char* arg;
        bool ran;
        const char* event;  // expected recorder event or logged fragment
    };
    std::vector<Case> cases = {
        {"ping", "ignored text", true, "m:ping"},
        {"number", "12", true, "m:number12"},
        {"number", "twelve", false, "does not fit"},
        {"missing", "", false, "has no receiver"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.method);
        // Arguments arrive as text and are converted to the method's parameter type. "12" reaches
        // number as 12, "twelve" is refused without calling it, and ping ignores its text.
        bool ran = e.SendMessage("ADManager", tc.method, tc.arg);
        EXPECT_EQ(ran, tc.ran);
        auto ev = take();
        if (tc.ran)
            EXPECT_EQ(ev, (Events{tc.event}));
        else
            EXPECT_NE(e.log().history().back().find(tc.event), std::string::npos);
    }
    // An object that cannot be found gives false as well.
    EXPECT_FALSE(e.SendMessage("Nobody", "ping"));
}

// Numbers given by name (host messages, scene bindings) follow one rule for both kinds:
// blanks around, one optional sign, decimal only, in range; anything else is refused whole.
TEST(MethodArguments, NumbersAreDecimalWithOneOptionalSign) {
    struct Case {
        const char* text;
        std::optional<float> value;  // none: refused
    };
    const Case floats[] = {
        {"0.5", 0.5f},         {"+0.5", 0.5f},         {"-2.5", -2.5f},
        {" 3 ", 3.0f},         {".25", 0.25f},         {"1e3", 1000.0f},
        {"-1.5e-1", -0.15f},   {"+-1", std::nullopt},  {"--1", std::nullopt},
        {"", std::nullopt},    {"0x10", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"1e39", std::nullopt}, {"1.5f", std::nullopt},
        {"- 1", std::nullopt},
    };
    for (const Case& c : floats) {
        SCOPED_TRACE(c.text);
        // A marker that no accepted text yields, so an output still at 123 shows that a refusal
        // wrote nothing. "1e39" is such a refusal, being above the largest float of about 3.4e38.
        float v = 123.0f;
        bool ok = engine::MethodTable::parseFloat(c.text, v);
        EXPECT_EQ(ok, c.value.has_value());
        EXPECT_FLOAT_EQ(v, c.value.value_or(123.0f));  // a refusal leaves the output alone
    }
    int i = 9;
    EXPECT_FALSE(engine::MethodTable::parseInt("+-5", i));
    EXPECT_EQ(i, 9);
}

TEST_F(LifecycleTest, SceneLoadKeepsPersistentObjects) {
    e.LoadScene([](Engine& en) {
        en.CreateObject("Keep");
        en.CreateObject("Drop");
    });
    e.DontDestroyOnLoad(*e.Find("Keep"));
    // Called from outside any behaviour, so the load is complete on return and can be checked
    // without a tick.
    e.LoadScene([](Engine& en) { en.CreateObject("Fresh"); });
    EXPECT_NE(e.Find("Keep"), nullptr);
    EXPECT_EQ(e.Find("Drop"), nullptr);
    EXPECT_NE(e.Find("Fresh"), nullptr);
}

TEST_F(LifecycleTest, ReparentKeepsLocalOrWorldPlacement) {
    SceneObject& p = e.CreateObject("P");
    p.transform().setLocalPosition({5, 0, 0});
    p.transform().setLocalScale({2, 2, 2});
    SceneObject& c = e.CreateObject("C");
    c.transform().setLocalPosition({1, 1, 0});
    // Keeps the world position, so the local one is worked out anew: (1 - 5) / 2 = -2 along x.
    c.SetParent(&p, true);
    EXPECT_NEAR(c.transform().position().x, 1.0f, 1e-5f);
    EXPECT_NEAR(c.transform().localPosition().x, -2.0f, 1e-5f);
    SceneObject& d = e.CreateObject("D");
    d.transform().setLocalPosition({1, 1, 0});
    // Keeps the local position, so the object moves in the world: 5 + 2 * 1 = 7 along x.
    d.SetParent(&p, false);
    EXPECT_NEAR(d.transform().position().x, 7.0f, 1e-5f);
    // d is already a child of p, so this would close a loop; p stays without a parent.
    p.SetParent(&d);  // a cycle is refused
    EXPECT_EQ(p.parent(), nullptr);
}

}  // namespace

namespace {

TEST_F(LifecycleTest, DelayAskedDuringAFrameCountsFromTheNextFrame) {
    SceneObject& o = e.CreateObject("O");
    auto* r = o.AddComponent<Recorder>();
    r->label = "o";
    r->onUpdate = [](Recorder& self) {
        if (self.updates == 1) self.Invoke("ping", 0.04f);  // between 2 and 3 frames
    };
    std::vector<int> firedAt;
    for (int f = 0; f < 6; ++f) {
        take();
        frame();
        // Emptied once per frame, so finding the ping tells which frame it fired in. The single
        // entry expected in firedAt also shows that it fires just once.
        auto ev = take();
        if (std::find(ev.begin(), ev.end(), "o:ping") != ev.end()) firedAt.push_back(f);
    }
    // Asked for in frame 0; frames 1, 2 and 3 count, so it fires in frame 3.
    EXPECT_EQ(firedAt, (std::vector<int>{3}));
}

// Where in the frame a routine and a delayed call are asked for decides their first frame:
// once the frame is open (its input, after beginFrame, as the driver applies a script's click,
// or its updates, as a tap's) the frame's time has passed; between frames it has not.
TEST_F(LifecycleTest, RoutinesAndDelaysAskedOnceTheFrameIsOpenStartWithTheNextFrame) {
    struct Case {
        const char* where;
        int firstResume;  // the frame of the routine's second step (its first ran at once)
        // 0.04 s takes three counted frames. Asked between frames before frame 2, it counts 2, 3
        // and 4; asked once frame 2 is open, it counts 3, 4 and 5.
        int pingAt;       // the frame a 0.04 s delayed call fires in
    } cases[] = {
        {"between frames", 2, 4},
        {"in the frame's input", 3, 5},
        {"in the frame's updates", 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Engine en;
        auto* r = en.CreateObject("O").AddComponent<Recorder>();
        std::vector<int64_t> steps;
        int64_t pingAt = -1;
        r->onPing = [&] { pingAt = en.frame(); };
        auto start = [&] {
            r->StartCoroutine([](Engine* eng, std::vector<int64_t>* out) -> engine::Routine {
                for (;;) {
                    // The first entry is written inside StartCoroutine, so steps[1] is the first
                    // resume by the engine.
                    out->push_back(eng->frame());
                    co_await engine::NextFrame{};
                }
            }(&en, &steps));
            r->Invoke("ping", 0.04f);  // between 2 and 3 frames of 1/60 s
        };
        // Held as a string so that the hook compares text and not pointers.
        const std::string where = c.where;
        r->onUpdate = [&](Recorder& self) {
            // updates counts from 1 and f from 0, so the third Update falls in frame 2, the same
            // frame as the other two cases.
            if (self.updates == 3 && where == "in the frame's updates") start();
        };
        for (int f = 0; f < 8; ++f) {
            if (f == 2 && where == "between frames") start();
            en.beginFrame();
            // After beginFrame but before tick: the frame is open although no update has run yet.
            if (f == 2 && where == "in the frame's input") start();
            en.tick(1.0f / 60.0f);
        }
        ASSERT_GE(steps.size(), 2u);
        EXPECT_EQ(steps[1], c.firstResume);
        // One entry from the start plus one for each frame from the first resume to frame 7: 7
        // entries when resumed in frame 2, 6 when resumed in frame 3.
        EXPECT_EQ(steps.size(), static_cast<size_t>(8 - c.firstResume + 1));
        EXPECT_EQ(pingAt, c.pingAt);
    }
}

}  // namespace

namespace {

// A routine that ends itself while it runs: the statements up to its next wait still run on
// a living frame (the heap text below is freed with the frame, so a frame destroyed too early
// is a use-after-free under ASan), and it is never resumed again.
TEST_F(LifecycleTest, RoutineThatEndsItselfRunsOnToItsWaitAndStops) {
    struct Ending {
        const char* name;
        std::function<void(Recorder&)> act;
        bool objectSurvives;
    };
    // Run from within another routine of the same owner, so it stops both itself and the caller
    // that is still waiting for StartCoroutine to return.
    auto stopAll = [](Recorder* r) -> engine::Routine {
        r->StopAllCoroutines();
        co_return;
    };
    const Ending endings[] = {
        {"deactivates its own object", [](Recorder& r) { r.object().SetActive(false); }, true},
        {"deactivates its parent", [](Recorder& r) { r.object().parent()->SetActive(false); },
         true},
        {"stops all its owner's routines", [](Recorder& r) { r.StopAllCoroutines(); }, true},
        {"starts a routine that stops them all",
         [stopAll](Recorder& r) { r.StartCoroutine(stopAll(&r)); }, true},
        {"destroys its own object", [](Recorder& r) { r.engine().Destroy(r.object()); }, false},
    };
    // The ending is reached through different call stacks: inside StartCoroutine from the test,
    // inside StartCoroutine during an Update, or in a resume made by the engine.
    enum class Where { StartedBetweenFrames, StartedInUpdate, ResumedByTheEngine };
    const std::pair<Where, const char*> wheres[] = {
        {Where::StartedBetweenFrames, "started between frames"},
        {Where::StartedInUpdate, "started in an Update"},
        {Where::ResumedByTheEngine, "resumed by the engine"},
    };
    auto body = [](Recorder* r, std::function<void(Recorder&)> act, bool waitFirst,
                   std::vector<std::string>* steps) -> engine::Routine {
        // Long enough to be stored on the heap by the usual string implementations; reading it
        // after act is what touches the frame.
        std::string tag(64, 'x');
        // Moves act out of StartCoroutine and into a resume by the engine.
        if (waitFirst) co_await engine::NextFrame{};
        steps->push_back("before");
        act(*r);
        steps->push_back("after " + tag.substr(0, 2));
        co_await engine::NextFrame{};
        steps->push_back("resumed");
    };
    for (const Ending& ending : endings)
        for (const auto& [where, whereName] : wheres) {
            SCOPED_TRACE(std::string(ending.name) + ", " + whereName);
            Engine en;
            SceneObject& parent = en.CreateObject("P");
            SceneObject& o = en.CreateObject("O", &parent);
            auto* r = o.AddComponent<Recorder>();
            // Kept because o may be destroyed during the ticks; looking up the id tells whether it
            // lives without touching the reference.
            const uint64_t id = o.id();
            std::vector<std::string> steps;
            const bool waitFirst = where == Where::ResumedByTheEngine;
            auto start = [&, r] { r->StartCoroutine(body(r, ending.act, waitFirst, &steps)); };
            if (where == Where::StartedInUpdate)
                r->onUpdate = [&, start](Recorder& self) {
                    if (self.updates == 1) start();
                };
            else
                start();
            for (int i = 0; i < 4; ++i)
                en.tick(1.0f / 60.0f);
            EXPECT_EQ(steps, (std::vector<std::string>{"before", "after xx"}));
            // Must be an ASSERT: the lines below use o, which would dangle if the object were gone
            // against expectation.
            ASSERT_EQ(en.objectById(id) != nullptr, ending.objectSurvives);
            if (!ending.objectSurvives) continue;
            // Both switches are turned on, as either the object or its parent may have been
            // deactivated. Reactivation must not revive the stopped routine.
            o.parent()->SetActive(true);
            o.SetActive(true);
            for (int i = 0; i < 3; ++i)
                en.tick(1.0f / 60.0f);
            EXPECT_EQ(steps.size(), 2u) << "a stopped routine came back";
        }
}

// LoadScene asked for by a behaviour of the old scene: the caller finishes its call, the frame
// finishes for everyone, and then the old scene goes and the new one wakes.
TEST_F(LifecycleTest, SceneLoadAskedFromInsideTheOldSceneWaitsForTheCallerToReturn) {
    struct Asker {
        const char* name;
        // Arranges for `ask` to be called from that place; returns after the call has happened.
        std::function<void(Engine&, Recorder&, std::function<void()> ask)> arrange;
        bool inAFrame;  // then the frame runs to its end for everyone before the load
    };
    const Asker askers[] = {
        {"an Update",
         [](Engine& en, Recorder& r, std::function<void()> ask) {
             // Needs no guard against asking twice: the object is gone by the end of this tick.
             r.onUpdate = [ask](Recorder&) { ask(); };
             en.tick(1.0f / 60.0f);
         },
         true},
        {"a routine resumed in a frame",
         [](Engine& en, Recorder& r, std::function<void()> ask) {
             r.StartCoroutine([](std::function<void()> a) -> engine::Routine {
                 co_await engine::NextFrame{};
                 a();
             }(ask));
             en.tick(1.0f / 60.0f);
         },
         true},
        {"a delayed call",
         [](Engine& en, Recorder& r, std::function<void()> ask) {
             r.onPing = ask;
             // Even a delay of zero waits for the next frame, so the call comes from within the
             // tick and the rest of that frame still runs.
             r.Invoke("ping", 0.0f);
             en.tick(1.0f / 60.0f);
         },
         true},
        {"a host message between frames",
         [](Engine& en, Recorder& r, std::function<void()> ask) {
             r.onPing = ask;
             // Runs ping before returning. With no frame open, the load follows as soon as that
             // call is over, so "Other" gets no further Update.
             en.SendMessage("Old", "ping");
         },
         false},
    };
    for (const Asker& asker : askers) {
        SCOPED_TRACE(asker.name);
        Engine en;
        en.LoadScene([](Engine& b) {
            b.CreateObject("Old").AddComponent<Recorder>()->label = "old";
            b.CreateObject("Other").AddComponent<Recorder>()->label = "other";
            b.CreateObject("Keep").AddComponent<Recorder>()->label = "keep";
        });
        en.DontDestroyOnLoad(*en.Find("Keep"));
        // Valid only until the load takes place. ask reads it while the old object is still alive;
        // nothing after arrange may use it.
        Recorder& old = *en.Find("Old")->GetComponent<Recorder>();
        // Gets the Starts of the old scene done, so the events taken after arrange belong to the
        // load and the frame around it.
        en.tick(1.0f / 60.0f);
        take();
        std::vector<std::string> callerSaw;
        auto ask = [&en, &old, &callerSaw] {
            en.LoadScene([](Engine& b) {
                b.CreateObject("Fresh").AddComponent<Recorder>()->label = "fresh";
            });
            // Still inside the old scene's object: it must be alive.
            callerSaw.push_back(old.label + (en.Find("Old") ? " still there" : " gone"));
        };
        asker.arrange(en, old, ask);
        EXPECT_EQ(callerSaw, (std::vector<std::string>{"old still there"}));
        EXPECT_EQ(en.Find("Old"), nullptr);
        EXPECT_EQ(en.Find("Other"), nullptr);
        EXPECT_NE(en.Find("Keep"), nullptr);
        ASSERT_NE(en.Find("Fresh"), nullptr);
        EXPECT_FALSE(en.sceneLoadPending());
        auto ev = take();
        bool otherUpdated = std::find(ev.begin(), ev.end(), "other:Update") != ev.end();
        EXPECT_EQ(otherUpdated, asker.inAFrame);
        // The old scene is gone before the new one wakes.
        auto at = [&](const char* what) {
            return std::find(ev.begin(), ev.end(), what) - ev.begin();
        };
        EXPECT_LT(at("old:OnDestroy"), at("fresh:Awake"));
        en.tick(1.0f / 60.0f);
        // The persistent object carries on without a second Awake or Start and updates ahead of
        // the newcomer, whose Start waited for this frame.
        EXPECT_EQ(take(), (Events{"fresh:Start", "keep:Update", "fresh:Update"}));
    }
}

}  // namespace
