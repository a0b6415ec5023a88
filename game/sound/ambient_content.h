#pragma once
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/worker.h"
#include "engine/render/texture.h"
#include "engine/scene/component.h"

namespace sound {
class AmbientManager;
}

namespace game {

// The mixer's loops and pictures, made after start-up so that they cost the first frame
// nothing. makeAmbientContent() hands out clips that play as silence while they are made (each
// keeps time, so a late loop sounds from where it would have been) and pictures in their main
// colour. The sounds and paintings are made on the engine's worker, all of them once Prepare()
// is called: by the mixer panel when it first opens, when any loop's volume is raised, and in
// the window `prefetchFrame` frames after start. Each result is put in place between frames,
// with the log line "ambient ready: <id>" ("ambient ready: pictures" after the last picture);
// one that could not be made says "ambient failed: <id>: <why>" and keeps its stand-in.
class AmbientContent : public engine::Behaviour<AmbientContent> {
  public:
    static constexpr const char* kTypeName = "AmbientContent";

    std::vector<std::shared_ptr<engine::AudioClip>> clips;
    std::vector<std::shared_ptr<engine::Texture>> pictures;
    engine::Ref<sound::AmbientManager> mixer;  // whose loop volumes ask for the sounds
    int prefetchFrame = 30;                    // -1: only when asked; ignored by an inline worker

    void Prepare();
    bool ready() const;
    void Update() override;
    static void describeReferences(engine::ReferenceTable& r);
    static void describeMethods(engine::MethodTable& t);

    // Copies carry no work in progress.
    AmbientContent() = default;
    AmbientContent(const AmbientContent& o)
        : Behaviour(o),
          clips(o.clips),
          pictures(o.pictures),
          mixer(o.mixer),
          prefetchFrame(o.prefetchFrame) {}

  private:
    struct Work {
        engine::Worker::JobRef job;
        std::shared_ptr<std::vector<uint8_t>> bytes;  // a loop's samples or a picture's RGBA
        int index = -1;
        bool picture = false;
        bool installed = false;
    };
    void install(Work& w);

    std::vector<Work> work_;
    int picturesLeft_ = 0;
    bool prepared_ = false;
    int64_t framesSeen_ = 0;
};

// The clips ("ambient_<id>", pending) and pictures (placeholders of the final size) of every
// loop, for the scene to give to the mixer and its AmbientContent.
struct AmbientAssets {
    std::vector<std::shared_ptr<engine::AudioClip>> clips;
    std::vector<std::shared_ptr<engine::Texture>> pictures;
    std::vector<engine::SpriteRef> sprites;
};
AmbientAssets makeAmbientAssets();

}  // namespace game
