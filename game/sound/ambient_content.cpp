#include "game/sound/ambient_content.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/scene/engine.h"
#include "game/sound/ambient_pictures.h"
#include "game/sounds/ambient_loops.h"
#include "game/sounds/synth.h"
#include "sound/ambient_manager.h"

namespace game {

AmbientAssets makeAmbientAssets() {
    AmbientAssets a;
    for (int k = 0; k < sounds::kAmbientCount; ++k) {
        const sounds::AmbientInfo& info = sounds::ambientInfo(k);
        auto clip = std::make_shared<engine::AudioClip>();
        clip->name = std::string("ambient_") + info.id;
        clip->sampleRate = sounds::synth::kSampleRate;
        clip->channels = 1;
        clip->pendingFrames = sounds::synth::samplesFor(info.seconds);
        a.clips.push_back(clip);

        auto tex = std::make_shared<engine::Texture>();
        tex->name = std::string("ambient_") + info.id;
        tex->width = kAmbientPictureWidth;
        tex->height = kAmbientPictureHeight;
        const glm::vec4 c = ambientPictureBase(k);
        tex->rgba.resize(static_cast<size_t>(tex->width) * static_cast<size_t>(tex->height) * 4u);
        const uint8_t px[4] = {static_cast<uint8_t>(c.r * 255.0f),
                               static_cast<uint8_t>(c.g * 255.0f),
                               static_cast<uint8_t>(c.b * 255.0f), 255};
        // One pixel, then copies of what is filled so far: a start-up cost of a few memcpys.
        std::memcpy(tex->rgba.data(), px, 4);
        for (size_t done = 4; done < tex->rgba.size(); done *= 2)
            std::memcpy(tex->rgba.data() + done, tex->rgba.data(),
                        std::min(done, tex->rgba.size() - done));
        a.pictures.push_back(tex);
        auto sprite = std::make_shared<engine::Sprite>();
        sprite->name = tex->name;
        sprite->texture = tex;
        a.sprites.push_back(sprite);
    }
    return a;
}

void AmbientContent::describeMethods(engine::MethodTable& t) {
    t.add("Prepare", &AmbientContent::Prepare);
}

void AmbientContent::remapReferences(const engine::CloneMap& map) {
    map.remap(mixer);
}

void AmbientContent::Prepare() {
    if (prepared_) return;
    prepared_ = true;
    engine::Worker& worker = engine().worker();
    // The pictures first (a few milliseconds), then the loops in the list's order.
    {
        Work w;
        w.rgba = std::make_shared<std::vector<std::vector<uint8_t>>>(pictures.size());
        auto out = w.rgba;
        const size_t n = pictures.size();
        w.job = worker.run([out, n](engine::StopToken stop) {
            for (size_t k = 0; k < n && !stop.stop_requested(); ++k)
                paintAmbientPicture(static_cast<int>(k), (*out)[k]);
        });
        work_.push_back(std::move(w));
    }
    for (size_t k = 0; k < clips.size(); ++k) {
        Work w;
        w.index = static_cast<int>(k);
        w.samples = std::make_shared<std::vector<float>>();
        auto out = w.samples;
        const int index = w.index;
        w.job =
            worker.run([out, index](engine::StopToken) { *out = sounds::makeAmbientLoop(index); });
        work_.push_back(std::move(w));
    }
    // An inline worker has finished already: put everything in place now.
    for (Work& w : work_)
        install(w);
}

bool AmbientContent::ready() const {
    if (!prepared_) return false;
    for (const Work& w : work_)
        if (!w.installed) return false;
    return true;
}

void AmbientContent::install(Work& w) {
    if (w.installed || !w.job || !w.job->done()) return;
    w.installed = true;
    if (w.rgba) {
        for (size_t k = 0; k < pictures.size() && k < w.rgba->size(); ++k) {
            auto& tex = *pictures[k];
            if ((*w.rgba)[k].size() != tex.rgba.size()) continue;
            tex.rgba = std::move((*w.rgba)[k]);
            ++tex.version;
        }
        engine().log("ambient ready: pictures");
        return;
    }
    const auto k = static_cast<size_t>(w.index);
    if (k < clips.size() && engine::fillPendingClip(*clips[k], std::move(*w.samples)))
        engine().log("ambient ready: " + std::string(sounds::ambientInfo(w.index).id));
}

void AmbientContent::Update() {
    ++framesSeen_;
    if (!prepared_) {
        bool wanted =
            !engine().worker().isInline() && prefetchFrame >= 0 && framesSeen_ > prefetchFrame;
        if (!wanted && mixer)
            for (engine::AudioSource* s : mixer->audioSources())
                wanted = wanted || (s && s->volume() > 0.0f);
        if (wanted) Prepare();
        return;
    }
    for (Work& w : work_)
        install(w);
    // Everything in place: nothing left to look at, frame after frame.
    if (ready()) setEnabled(false);
}

}  // namespace game
