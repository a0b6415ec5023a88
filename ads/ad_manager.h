#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ads/callback.h"
#include "engine/host/host.h"
#include "engine/scene/component.h"

namespace engine {
class SceneObject;
}

namespace ads {

enum class gnhw : int32_t { EN = 0, CN = 1, APP = 2 };            // region of the build
enum class Channel : int32_t { OPPO = 0, HUAWEI = 1, VIVO = 2 };  // store channel
enum class screenO : int32_t { landscape = 0, portrait = 1 };

// "EN", "CN" or "APP" (as the command line writes them); nothing for any other text.
std::optional<gnhw> parseRegion(std::string_view text);

// The game's single gateway to the host activity: decides which ad requests may go out,
// forwards them as host static calls, takes the host's answers as inbound messages by name,
// runs the callers' callbacks and asks the host for toasts. Lives on the scene object
// "ADManager" for the whole run; other components reach it through `_instance`.
//
// Callbacks whose target (component or object) has been destroyed are not run: a stored slot
// may outlive the view that filled it.
class ADManager : public engine::Behaviour<ADManager> {
  public:
    static constexpr const char* kTypeName = "ADManager";

    struct TimerEntry {
        Callback<> callback;
        float secondsLeft = 0.0f;
    };

    // ---- fields, in declaration order (settings are filled in by the scene)
    screenO screenOrientation = screenO::landscape;  // nothing reads it
    std::vector<TimerEntry> times;                   // timer registry, registration order
    std::string calssl = "com.game.common.KilnMainActivity";
    bool hasMore = false;
    bool isApplication = false;
    bool actionType_open = false;  // initialise the host SDK on creation (Huawei channel)
    bool hasInsert_Seconds = true;
    int32_t hasInsert_Seconds_time = 30;  // nothing reads it; the period is `inserttime`
    int32_t ggtype = 0;                   // ad type: 0 no ads, 1..3 cooldowns 60/20/1 s
    int32_t startAdtime = 0;
    gnhw Locale_area = gnhw::EN;
    bool isGuoNei = false;  // domestic: Locale_area is CN or APP
    static inline ADManager* _instance = nullptr;
    Callback<> action;             // reward of the current rewarded video
    Callback<> falsecb;            // failure of the current rewarded video
    float insertTimeCount = 0.0f;  // seconds until the next interstitial may go out
    int32_t insertTimeLimit = 0;   // interstitial cooldown, seconds
    engine::Ref<engine::SceneObject> logoimg;
    float bannertimejg = 15.0f;  // banner re-request period, unscaled seconds
    float bjgcount = 0.0f;
    float inserttime = 60.0f;  // timed-interstitial period overseas, unscaled seconds
    float insertcount = 0.0f;
    engine::Ref<engine::SceneObject> banerobj;
    Callback<> evgcsuccb;              // game-center success
    DescriptionCallback snircb;        // receiver of the native ad description
    Callback<> baneradcallback;        // banner closed
    ADCallback* adcallback = nullptr;  // see showVideo(ADCallback*, int) for its lifetime
    int32_t ADIndex = 0;
    Callback<> exitcb;
    // The app id of the creation-time SDK start (actionType_open); a setting so that a build
    // can give its own.
    std::string sdkAppid = "C246813579";
    // Ads that respect the player: an interstitial asked for while a finger is down or a
    // rewarded video plays waits until every finger has been up for `holdSeconds` and the
    // video has ended, then goes through the guards as it would have. Off: requests are
    // decided at once.
    bool holdWhileTouching = false;
    float holdSeconds = 1.0f;
    // A rewarded video whose result has not come after this many unscaled seconds of the
    // game running counts as closed (some ad SDKs never answer): its failure path runs and
    // held interstitials go on.
    float videoResultSeconds = 90.0f;

    // ---- lifecycle
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    std::string describe() const override;
    static void describeMethods(engine::MethodTable& t);
    static void describeReferences(engine::ReferenceTable& r);

    // ---- display requests
    void showBanner();
    void showBanner(Callback<> adc);
    void hideBanner();
    void showInsert();
    void showInsertId(const std::string& id);
    void showInsertIdIndex(int id);
    void showInsertCloseSize(int size);
    // showInsert() on behalf of a panel or toy (`owner`): held for the player, it is dropped
    // when the owner is gone or its object inactive by the time it would go out, or when
    // `stillWanted` says the moment has passed (a menu that has closed).
    void showInsertFor(const engine::Component& owner, std::function<bool()> stillWanted = {});
    void showFullScreenVideo();
    void showNative(int x, int y, int size);
    void hideNative();
    void nativeImageBtnClicked();
    void showNativeImage(DescriptionCallback rcb);
    void showNativeImageId(DescriptionCallback rcb, const std::string& id, const std::string& adstr,
                           const std::string& btnstr, int index);
    // Interface form. If `adc` is a component, a result after its destruction skips it;
    // any other receiver must outlive the video's results.
    void showVideo(ADCallback* adc, int index);
    void showVideo(Callback<> action1, Callback<> failcb);

    // ---- other host requests
    void enterGame();
    void gameOver();
    void onEvent(const std::string& str);
    void sendAdAction(const std::string& adction);
    void yizc();
    void more();
    void haoping();
    void showslts(int age, const std::string& content);
    void enterVivoGameCenter(Callback<> succcb);
    void exitGame();
    void reigstExitCb(Callback<> ecb);
    void androidToast(const std::string& str);

    // ---- inbound host messages
    void onVideoShow();
    void onVideoComplete();
    void onVideoFailed();
    void onVideoClose();
    void onBannerClose();
    void onRetrurnBtnStr(const std::string& str);
    void enterVivoGameCenterSucccess();
    void kilnExitGame();

    // ---- further operations
    // Runs `acb` once after `time` unscaled seconds. False (and the waiting entry unchanged)
    // when the same callback is already waiting.
    bool setTimeOut(Callback<> acb, float time);
    int getGGType();
    void initSDK(const std::string& appid, Channel curchannel, bool isNewUrl);

  private:
    void logo();
    bool queryAdType();
    bool adsOff(const char* line);
    bool passInsertGuards();
    void runTimers(float dt);
    void placeBanner();
    void toast(const char* domestic, const char* overseas);
    void callHost(std::string_view method, const std::vector<engine::HostArg>& args = {});
    bool targetAlive(uint64_t id) const;
    ADCallback* liveAdCallback() const;
    template <class... A, class... P>
    void run(Callback<A...>& slot, P&&... args);

    // Interstitials held while the player touches or watches (holdWhileTouching).
    bool holdInsert(std::function<void()> replay);
    void releaseHeldInsert(float dt);
    std::function<void()> heldInsert_;  // the latest request held
    struct InsertOwner {
        uint64_t component = 0;  // 0: nobody's (the timed interstitial)
        std::function<bool()> stillWanted;
    };
    InsertOwner heldFor_;        // of the request held
    InsertOwner asking_;         // set while showInsertFor asks
    float videoWaited_ = 0.0f;   // unscaled seconds since "showVideo" went out
    float fingersUpFor_ = 0.0f;  // unscaled seconds since the last finger lifted
    bool touching_ = false;
    bool videoPlaying_ = false;  // "showVideo" went out and no result came back yet

    uint64_t adcallbackOwner_ = 0;  // component id when adcallback is a component
    // Looked up under "ADTest" before the first frame; only the banner placeholder is used.
    engine::Ref<engine::SceneObject> native_;
    engine::Ref<engine::SceneObject> nativeImg_;
    engine::Ref<engine::SceneObject> insertTest_;
    engine::Ref<engine::SceneObject> videoTest_;
    engine::Ref<engine::SceneObject> insertVideo_;
    engine::Ref<engine::SceneObject> gameCenterDialog_;
};

}  // namespace ads
