/*
 * Turns ad requests into host static calls and routes the host's answers back to the callback
 * stored for that kind of request. Awake registers the instance and asks the host for the ad type,
 * Start derives the interstitial cooldown from it, and Update then drives the video timeout, held
 * interstitials, cooldown, banner period, timed interstitial and timers on unscaled time.
 * Interstitial requests first pass holdInsert, which may store them for a later Update, and then
 * passInsertGuards, which charges the cooldown. A rewarded video sets videoPlaying_ until a result
 * message or the timeout clears it.
 */
#include "ads/ad_manager.h"

#include <string>

#include "engine/core/log.h"
#include "engine/host/host_calls.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"

namespace ads {

// Exact, case-sensitive match: "en" or an empty text gives nullopt, so the caller has to choose
// its own fallback region.
std::optional<gnhw> parseRegion(std::string_view text) {
    if (text == "EN") return gnhw::EN;
    if (text == "CN") return gnhw::CN;
    if (text == "APP") return gnhw::APP;
    return std::nullopt;
}

namespace {
const char* regionName(gnhw r) {
    switch (r) {
        case gnhw::EN:
            return "EN";
        case gnhw::CN:
            return "CN";
        case gnhw::APP:
            return "APP";
    }
    return "?";
}
}  // namespace

// ------------------------------------------------------------------ lifecycle

void ADManager::describeMethods(engine::MethodTable& t) {
    // The host's answers.
    t.add("onVideoShow", &ADManager::onVideoShow);
    t.add("onVideoComplete", &ADManager::onVideoComplete);
    t.add("onVideoFailed", &ADManager::onVideoFailed);
    t.add("onVideoClose", &ADManager::onVideoClose);
    t.add("onBannerClose", &ADManager::onBannerClose);
    t.add("onRetrurnBtnStr", &ADManager::onRetrurnBtnStr);
    t.add("enterVivoGameCenterSucccess", &ADManager::enterVivoGameCenterSucccess);
    t.add("kilnExitGame", &ADManager::kilnExitGame);
    t.add("logo", &ADManager::logo);
    // Requests without a callback, reachable by name as any public method of the object is.
    t.add("showBanner", static_cast<void (ADManager::*)()>(&ADManager::showBanner));
    t.add("hideBanner", &ADManager::hideBanner);
    t.add("showInsert", &ADManager::showInsert);
    t.add("showInsertId", &ADManager::showInsertId);
    t.add("showInsertIdIndex", &ADManager::showInsertIdIndex);
    t.add("showInsertCloseSize", &ADManager::showInsertCloseSize);
    t.add("showFullScreenVideo", &ADManager::showFullScreenVideo);
    t.add("hideNative", &ADManager::hideNative);
    t.add("nativeImageBtnClicked", &ADManager::nativeImageBtnClicked);
    t.add("enterGame", &ADManager::enterGame);
    t.add("gameOver", &ADManager::gameOver);
    t.add("onEvent", &ADManager::onEvent);
    t.add("sendAdAction", &ADManager::sendAdAction);
    t.add("yizc", &ADManager::yizc);
    t.add("more", &ADManager::more);
    t.add("haoping", &ADManager::haoping);
    t.add("exitGame", &ADManager::exitGame);
    t.add("androidToast", &ADManager::androidToast);
}

void ADManager::Awake() {
    engine().log("===awake==");
    if (!_instance)
        _instance = this;
    else
        engine().Destroy(object());  // a duplicate; the steps below still run for it
    engine().DontDestroyOnLoad(object());
    // Must be set before queryAdType(), which overrides the host's ad type when the build is not
    // domestic.
    isGuoNei = Locale_area != gnhw::EN;
    if (!queryAdType()) return;  // the host gave no ad type: nothing more at creation
    if (actionType_open) initSDK(sdkAppid, Channel::HUAWEI, false);
}

void ADManager::Start() {
    engine().log("===Start==");
    // The ad type read in Awake picks the cooldown once: type 1 gives 60 s between interstitials,
    // type 2 gives 20 s, type 3 gives 1 s. A later getGGType() refreshes ggtype but leaves
    // insertTimeLimit as chosen here.
    switch (ggtype) {
        case 1:
            insertTimeLimit = 60;
            break;
        case 2:
            insertTimeLimit = 20;
            break;
        case 3:
            insertTimeLimit = 1;
            break;
        default:
            break;  // no cooldown
    }
    engine::SceneObject* canvas = object().Find("Canvas_AD");
    logoimg = canvas ? canvas->Find("Image") : nullptr;
    engine::SceneObject* test = canvas ? canvas->Find("ADTest") : nullptr;
    auto under = [&](const char* name) { return test ? test->Find(name) : nullptr; };
    native_ = under("native");
    nativeImg_ = under("nativeImg");
    insertTest_ = under("InsertTest");
    banerobj = under("bannerTest");
    videoTest_ = under("videoTest");
    insertVideo_ = under("InsertVideo");
    gameCenterDialog_ = under("gameCenterDialog");
    placeBanner();
    if (!isApplication && !isGuoNei && logoimg) logoimg->SetActive(false);
    showBanner();
}

void ADManager::Update() {
    // Ad periods run on unscaled time: a paused game still gets its banner and cooldown.
    float dt = engine().time().unscaledDeltaTime;
    // The short circuit keeps videoWaited_ still unless a video is out. The timeout comes before
    // releaseHeldInsert so that an interstitial waiting for the video can go out in this same
    // frame; onVideoClose clears videoPlaying_, so one request times out once.
    if (videoPlaying_ && (videoWaited_ += dt) >= videoResultSeconds) {
        engine().log("==video result never came: counted as closed==");
        onVideoClose();
    }
    releaseHeldInsert(dt);
    if (insertTimeCount > 0.0f) insertTimeCount -= dt;
    bjgcount += dt;
    if (bjgcount >= bannertimejg) {
        bjgcount = 0.0f;
        showBanner();
    }
    if (!isGuoNei && hasInsert_Seconds) {
        insertcount += dt;
        if (insertcount >= inserttime) {
            insertcount = 0.0f;
            showInsert();
        }
    }
    runTimers(dt);
}

void ADManager::OnDestroy() {
    // A duplicate destroyed in Awake must not clear the pointer to the manager that is still
    // registered.
    if (_instance == this) _instance = nullptr;
}

std::string ADManager::describe() const {
    return std::string("region=") + regionName(Locale_area) + " ggtype=" + std::to_string(ggtype);
}

void ADManager::describeReferences(engine::ReferenceTable& r) {
    r.add(&ADManager::logoimg);
    r.add(&ADManager::banerobj);
    r.add(&ADManager::native_);
    r.add(&ADManager::nativeImg_);
    r.add(&ADManager::insertTest_);
    r.add(&ADManager::videoTest_);
    r.add(&ADManager::insertVideo_);
    r.add(&ADManager::gameCenterDialog_);
}

// ------------------------------------------------------------------ helpers

void ADManager::callHost(std::string_view method, const std::vector<engine::HostArg>& args) {
    engine::callHostStatic(engine(), calssl, method, args);
}

bool ADManager::queryAdType() {
    std::optional<int> answer = engine::queryHost(engine(), "getGGtype");
    if (!answer) return false;
    ggtype = *answer;
    // An overseas answer of 0 also becomes 3, so adsOff() does not block requests there once the
    // host has answered.
    if (!isGuoNei) ggtype = 3;  // overseas always has ads with the short cooldown
    engine().log("==ggtype==" + std::to_string(ggtype));
    return true;
}

int ADManager::getGGType() {
    queryAdType();
    return ggtype;
}

bool ADManager::adsOff(const char* line) {
    if (ggtype != 0) return false;
    engine().log(line);
    return true;
}

// Decides and charges in one step: a true result restarts the shared cooldown, so call it only
// when the request goes out right after. With a limit of 20, a pass at 0 s makes a request at 5 s
// log about 15 s left and return false; a refused request does not extend the wait.
bool ADManager::passInsertGuards() {
    if (adsOff("==ggtype == 0==")) return false;
    if (insertTimeCount > 0.0f) {
        engine().log("==插屏间隔未到==" + engine::formatFloat(insertTimeCount));
        return false;
    }
    insertTimeCount = static_cast<float>(insertTimeLimit);
    return true;
}

void ADManager::placeBanner() {
    // The placeholder sits on the bottom edge: its pivot goes to half its own height above
    // the bottom of the screen, x and z unchanged.
    auto* rt = banerobj ? banerobj->GetComponent<engine::RectTransform>() : nullptr;
    if (!rt) return;
    glm::vec4 r = rt->screenRect();
    float scaleY = banerobj->transform().localScale().y;
    // Undoes the scale to get the rectangle's own height, keeping a zero scale away from the
    // division. With r.w 100, scale 2, pivot 0.5 and r.y 0, ownHeight is 50 and pivotY is 50, so
    // the anchored position moves by 25 - 50 = -25.
    float ownHeight = scaleY != 0.0f ? r.w / scaleY : r.w;
    float pivotY = r.y + rt->pivot.y * r.w;
    rt->anchoredPosition.y += ownHeight * 0.5f - pivotY;
}

void ADManager::toast(const char* domestic, const char* overseas) {
    androidToast(isGuoNei ? domestic : overseas);
}

bool ADManager::targetAlive(uint64_t id) const {
    if (id == 0) return true;
    if (engine::Component* c = engine().componentById(id)) return !c->destroyed();
    return engine().objectById(id) != nullptr;
}

template <class... A, class... P>
void ADManager::run(Callback<A...>& slot, P&&... args) {
    if (!slot) return;
    if (!targetAlive(slot.target())) {
        engine().log("==callback target destroyed==");
        return;
    }
    // Out of its slot while it runs: a callback that asks the ad manager again (a reward
    // that requests the next video) replaces the slot's value, which would otherwise free
    // the closure that is running. Unless it was replaced, it goes back: slots keep the
    // latest value given to them, and a result never clears one.
    Callback<A...> running = slot.lend();
    running(std::forward<P>(args)...);
    slot.giveBack(std::move(running));
}

ADCallback* ADManager::liveAdCallback() const {
    if (!adcallback) return nullptr;
    if (adcallbackOwner_ != 0 && !targetAlive(adcallbackOwner_)) {
        engine().log("==callback target destroyed==");
        return nullptr;
    }
    return adcallback;
}

void ADManager::logo() {
    if (logoimg) logoimg->SetActive(false);
}

// ------------------------------------------------------------------ display requests

void ADManager::showBanner() {
    if (adsOff("==ggtype=0=")) return;
    engine().log("==showBanner==");
    callHost("showBanner");
}

void ADManager::showBanner(Callback<> adc) {
    if (adsOff("==ggtype=0=")) return;
    baneradcallback = std::move(adc);
    engine().log("==showBanner==");
    callHost("showBanner");
}

void ADManager::hideBanner() {
    // Not gated by adsOff. Update keeps counting meanwhile, so a new banner request goes out when
    // the current bannertimejg period ends.
    engine().log("====kiln=====hideBanner");
    callHost("hideBanner");
}

void ADManager::showInsert() {
    // Holding comes before the guards so that a waiting request uses up no cooldown. The replay
    // calls this method again and is then judged by the guards like a fresh request; the other
    // interstitial methods follow the same pattern.
    if (holdInsert([this] { showInsert(); })) return;
    if (!passInsertGuards()) return;
    engine().log("==showInsert==");
    callHost("showInsert");
}

void ADManager::showInsertFor(const engine::Component& owner, std::function<bool()> stillWanted) {
    // The owner travels through asking_ because holdInsert copies it only if the request is held.
    // It is cleared right after, or a later request without an owner would inherit this panel's
    // conditions and could be dropped with it.
    asking_ = {owner.id(), std::move(stillWanted)};
    showInsert();
    asking_ = {};
}

void ADManager::showInsertId(const std::string& id) {
    if (holdInsert([this, id] { showInsertId(id); })) return;
    if (!passInsertGuards()) return;
    engine().log("==showInsertId==" + engine::cutText(id, engine::Engine::kEchoedBytes));
    callHost("showInsertId", {id});
}

void ADManager::showInsertIdIndex(int id) {
    if (holdInsert([this, id] { showInsertIdIndex(id); })) return;
    if (!passInsertGuards()) return;
    engine().log("==showInsertIdIndex==" + std::to_string(id));
    callHost("showInsertIdIndex", {int32_t{id}});
}

void ADManager::showInsertCloseSize(int size) {
    if (holdInsert([this, size] { showInsertCloseSize(size); })) return;
    if (!passInsertGuards()) return;
    engine().log("==showInsert==");
    // The string sent is the host's method name, spelled unlike the method here; the same holds
    // for engterGame, overGame and yszc below, so do not align them on this side alone.
    callHost("showInsertSzie", {int32_t{size}});
}

void ADManager::showFullScreenVideo() {
    if (adsOff("==ggtype == 0==")) return;
    engine().log("====kiln=====showFullScreenVideo");
    callHost("FullScreenVideo");
}

void ADManager::showNative(int x, int y, int size) {
    if (adsOff("==ggtype == 0==")) return;
    engine().log("====kiln=====showNative");
    callHost("showNative", {int32_t{x}, int32_t{y}, int32_t{size}});
}

void ADManager::hideNative() {
    engine().log("====kiln=====hideNative");
    callHost("hideNative");
}

void ADManager::nativeImageBtnClicked() {
    engine().log("====kiln=====nativeImageBtnClicked");
    callHost("nativeImageBtnClicked_self");
}

void ADManager::showNativeImage(DescriptionCallback rcb) {
    snircb = std::move(rcb);
    if (ggtype == 0) {
        // With ads off the caller is answered at once, inside its own call, with an empty
        // optional; a host reply comes through onRetrurnBtnStr with a text.
        run(snircb, std::optional<std::string>());
        engine().log("==ggtype == 0==");
        return;
    }
    engine().log("====kiln=====showNativeImage");
    callHost("showNativeImage_self");
}

void ADManager::showNativeImageId(DescriptionCallback rcb, const std::string& id,
                                  const std::string& adstr, const std::string& btnstr, int index) {
    snircb = std::move(rcb);
    if (ggtype == 0) {
        run(snircb, std::optional<std::string>());
        engine().log("==ggtype == 0==");
        return;
    }
    engine().log("====kiln=====showNativeImage");
    callHost("showNativeImage_selfId", {id, adstr, btnstr, int32_t{index}});
}

void ADManager::showVideo(ADCallback* adc, int index) {
    // onVideoComplete prefers action to the interface receiver, so a reward left from the callback
    // form must be emptied or it would run instead of adc.
    action = Callback<>();
    engine().log("==showVideo==");
    ADIndex = index;
    adcallback = adc;
    // A receiver that is also a component gets its id recorded for liveAdCallback to check; a null
    // adc or any other class yields 0, which means no check.
    auto* asComponent = dynamic_cast<engine::Component*>(adc);
    adcallbackOwner_ = asComponent ? asComponent->id() : 0;
    if (ggtype == 0) {
        engine().log("==ggtype=0=");
        // With ads off the video counts as watched: the reward path runs before this call returns,
        // and no showVideo goes to the host.
        onVideoComplete();
        return;
    }
    videoPlaying_ = true;
    videoWaited_ = 0.0f;
    callHost("showVideo");
}

void ADManager::showVideo(Callback<> action1, Callback<> failcb) {
    action = std::move(action1);
    falsecb = std::move(failcb);
    if (ggtype == 0) {
        onVideoComplete();
        return;
    }
    engine().log("==showVideo==");
    videoPlaying_ = true;
    videoWaited_ = 0.0f;
    callHost("showVideo");
}

// ------------------------------------------------------------------ other host requests

void ADManager::enterGame() {
    engine().log("enterGame");
    callHost("engterGame");
}

void ADManager::gameOver() {
    engine().log("gameOver");
    callHost("overGame");
}

void ADManager::onEvent(const std::string& str) {
    engine().log("====kiln=====onEvent:" + engine::cutText(str, engine::Engine::kEchoedBytes));
    callHost("onEvent", {str});
}

void ADManager::sendAdAction(const std::string& adction) {
    callHost("sendAdAction", {adction});
}

void ADManager::yizc() {
    engine().log("==yszc==");
    callHost("yszc");
}

void ADManager::more() {
    engine().log("==more==");
    callHost("more");
}

void ADManager::haoping() {
    callHost("haoping");
}

void ADManager::showslts(int age, const std::string& content) {
    callHost("slts", {int32_t{age}, content});
}

void ADManager::enterVivoGameCenter(Callback<> succcb) {
    evgcsuccb = std::move(succcb);
    callHost("enterVivoGameCenter");
}

void ADManager::exitGame() {
    callHost("exitGame");
}

void ADManager::reigstExitCb(Callback<> ecb) {
    // Runs on the host's kilnExitGame message, not from exitGame() itself.
    exitcb = std::move(ecb);
}

void ADManager::androidToast(const std::string& str) {
    callHost("androidToast", {str});
}

// ------------------------------------------------------------------ inbound host messages

void ADManager::onVideoShow() {
    engine().log("==onVideoShow==");
    if (ADCallback* adc = liveAdCallback()) adc->onVideoShow(ADIndex);
    toast("观看完整视频可获得奖励", "Watch the full video for a reward");
}

void ADManager::onVideoComplete() {
    videoPlaying_ = false;
    if (!engine().Find("ADManager")) {
        engine().log("ADManager");
        return;
    }
    engine().log("==onVideoComplete==");
    if (action)
        run(action);
    else if (ADCallback* adc = liveAdCallback())
        adc->onVideoComplete(ADIndex);
    toast("成功获得奖励", "Reward for success");
}

void ADManager::onVideoFailed() {
    // Cleared before the callbacks run: one of them may request the next video, and clearing the
    // flag afterwards would wipe that request's waiting state.
    videoPlaying_ = false;
    engine().log("==onVideoFailed==");
    if (ADCallback* adc = liveAdCallback()) adc->onVideoFailed(ADIndex);
    run(falsecb);
    toast("暂时无广告", "No advertising for the time being");
}

void ADManager::onVideoClose() {
    videoPlaying_ = false;
    engine().log("==onVideoClose==");
    if (ADCallback* adc = liveAdCallback()) adc->onVideoClose(ADIndex);
    run(falsecb);
    toast("未观看完整视频无法获得奖励", "No reward for not watching full video");
}

void ADManager::onBannerClose() {
    run(baneradcallback);
}

void ADManager::onRetrurnBtnStr(const std::string& str) {
    run(snircb, std::optional<std::string>(str));
}

void ADManager::enterVivoGameCenterSucccess() {
    run(evgcsuccb);
}

void ADManager::kilnExitGame() {
    engine().log("==kilnExitGame==");
    run(exitcb);
}

// ------------------------------------------------------------------ holding interstitials

bool ADManager::holdInsert(std::function<void()> replay) {
    if (!holdWhileTouching) return false;
    const engine::Input& in = engine().input();
    bool touching = in.touchCount() > 0 || in.mouseHeld;
    // A request already waiting also holds the new one, which replaces it rather than overtaking
    // it. A recent touch alone does not hold: with no finger down, no video out and nothing held,
    // a request 0.2 s after a touch passes at once.
    if (!touching && !videoPlaying_ && !heldInsert_) return false;
    if (!heldInsert_) engine().log("==插屏等待玩家==");
    heldInsert_ = std::move(replay);  // one interstitial at most follows, the latest asked
    heldFor_ = asking_;
    return true;
}

void ADManager::releaseHeldInsert(float dt) {
    const engine::Input& in = engine().input();
    touching_ = in.touchCount() > 0 || in.mouseHeld;
    // Counted even with nothing held, so the pause is already known when a request comes in. With
    // holdSeconds 1 and frames of 0.25 s, the sum after the last touched frame goes 0.25, 0.5,
    // 0.75, 1.0, and the fourth frame lets the request out.
    fingersUpFor_ = touching_ ? 0.0f : fingersUpFor_ + dt;
    if (!heldInsert_ || touching_ || videoPlaying_ || fingersUpFor_ < holdSeconds) return;
    // Emptied before the replay: the replayed method calls holdInsert again, which would put the
    // request back on hold if heldInsert_ were still set.
    std::function<void()> replay = std::exchange(heldInsert_, {});
    if (InsertOwner owner = std::exchange(heldFor_, {}); owner.component != 0) {
        engine::Component* c = engine().componentById(owner.component);
        // The order matters: stillWanted is asked only while the owner exists and is active, so
        // its closure may refer to the owner. A dropped request does not reach the guards and
        // costs no cooldown.
        const bool gone = !c || c->destroyed() || !c->object().activeInHierarchy() ||
                          (owner.stillWanted && !owner.stillWanted());
        if (gone) {
            engine().log("==held interstitial dropped: its panel has closed==");
            return;
        }
    }
    replay();
}

// ------------------------------------------------------------------ timers, SDK

bool ADManager::setTimeOut(Callback<> acb, float time) {
    // runTimers finds entries by callback equality, so two equal entries could not be told apart.
    // A callback is still listed while it runs, so registering itself again from inside is refused
    // too.
    for (const TimerEntry& t : times)
        if (t.callback == acb) {
            engine().log("==setTimeOut: callback already waiting==");
            return false;
        }
    times.push_back({std::move(acb), time});
    return true;
}

void ADManager::runTimers(float dt) {
    // Snapshot first: callbacks may register new timers, which wait for the next pass.
    std::vector<Callback<>> snapshot;
    snapshot.reserve(times.size());
    for (const TimerEntry& t : times)
        snapshot.push_back(t.callback);
    auto find = [&](const Callback<>& cb) {
        for (auto it = times.begin(); it != times.end(); ++it)
            if (it->callback == cb) return it;
        return times.end();
    };
    for (const Callback<>& cb : snapshot) {
        // Looked up afresh each time because an earlier callback may have grown or changed the
        // vector, which invalidates iterators.
        auto it = find(cb);
        if (it == times.end()) continue;
        // A time of 1.0 with frames of 0.4 s goes 0.6, 0.2, -0.2 and fires in the third pass; zero
        // or a negative time fires in the next one.
        it->secondsLeft -= dt;
        if (it->secondsLeft > 0.0f) continue;
        Callback<> due = it->callback;  // the entry may move while it runs
        run(due);
        // Erased by a new search after the run, also when run() skipped the callback for a
        // destroyed target, so dead timers do not pile up.
        if (auto gone = find(cb); gone != times.end()) times.erase(gone);
    }
}

void ADManager::initSDK(const std::string& appid, Channel curchannel, bool isNewUrl) {
    int32_t channel = 0;
    // Sent as a number: HUAWEI goes out as 1, VIVO as 2, and both OPPO and a value outside the
    // enumeration as 0, so the host cannot tell those two apart.
    switch (curchannel) {
        case Channel::OPPO:
            channel = 0;
            break;
        case Channel::HUAWEI:
            channel = 1;
            break;
        case Channel::VIVO:
            channel = 2;
            break;
        default:
            channel = 0;
            break;  // a value outside the enumeration
    }
    callHost("initSDK", {appid, channel, isNewUrl});
}

}  // namespace ads
