/*
 * Ambient sounds and pictures start as cheap placeholders, and worker jobs make the real data in
 * the background. Prepare queues one job per picture and per loop, either when called or when
 * Update finds a reason to. Update then polls on later frames, and install moves finished results
 * into the existing clips and textures, so pointers to them stay valid. When no job is left to
 * install, the component disables itself.
 */
#include "game/sound/ambient_content.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/scene/engine.h"
#include "game/sound/ambient_loops.h"
#include "game/sound/ambient_pictures.h"
#include "game/sound/ambient_tasks.h"
#include "game/sound/synth.h"
#include "sound/ambient_manager.h"

namespace game {

AmbientAssets makeAmbientAssets() {
    AmbientAssets a;
    for (int k = 0; k < sounds::kAmbientCount; ++k) {
        const sounds::AmbientInfo& info = sounds::ambientInfo(k);
        auto clip = std::make_shared<engine::AudioClip>();
        clip->name = std::string("ambient_") + info.id;
        clip->sampleRate = sounds::synth::kSampleRate;
        clip->channels = 2;
        // The clip gets its length here but no samples; install supplies them through
        // fillPendingClip.
        clip->pendingFrames = sounds::synth::samplesFor(info.seconds);
        a.clips.push_back(clip);

        auto tex = std::make_shared<engine::Texture>();
        tex->name = std::string("ambient_") + info.id;
        tex->width = kAmbientPictureWidth;
        tex->height = kAmbientPictureHeight;
        const glm::vec4 c = ambientPictureBase(k);
        // Allocated at full size because install accepts a painted picture only if its byte count
        // matches this buffer.
        tex->rgba.resize(static_cast<size_t>(tex->width) * static_cast<size_t>(tex->height) * 4u);
        const uint8_t px[4] = {static_cast<uint8_t>(c.r * 255.0f),
                               static_cast<uint8_t>(c.g * 255.0f),
                               static_cast<uint8_t>(c.b * 255.0f), 255};
        // One pixel, then copies of what is filled so far: a start-up cost of a few memcpys.
        std::memcpy(tex->rgba.data(), px, 4);
        // The filled part doubles on each pass and min trims the last copy: 24 bytes would take
        // copies of 4, 8 and 8. Source and destination never overlap, as memcpy requires.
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

void AmbientContent::describeReferences(engine::ReferenceTable& r) {
    r.add(&AmbientContent::mixer);
}

void AmbientContent::Prepare() {
    if (prepared_) return;
    prepared_ = true;
    engine::Worker& worker = engine().worker();
    // The pictures first (a dozen milliseconds each), then the loops in the list's order.
    auto start = [&](const char* task, int index, bool picture) {
        Work w;
        w.index = index;
        w.picture = picture;
        // Shared with the job, which writes its result here; install reads it only once the job is
        // done.
        w.bytes = std::make_shared<std::vector<uint8_t>>();
        w.job = worker.runNamed(task, indexBytes(index), w.bytes);
        work_.push_back(std::move(w));
    };
    // Must be set before the install sweep below, which counts it down.
    picturesLeft_ = static_cast<int>(pictures.size());
    for (size_t k = 0; k < pictures.size(); ++k)
        start(kAmbientPictureTask, static_cast<int>(k), true);
    for (size_t k = 0; k < clips.size(); ++k)
        start(kAmbientLoopTask, static_cast<int>(k), false);
    // An inline worker has finished already: put everything in place now.
    for (Work& w : work_)
        install(w);
}

// A failed job counts as installed, so true means nothing is pending, not that everything
// succeeded.
bool AmbientContent::ready() const {
    if (!prepared_) return false;
    for (const Work& w : work_)
        if (!w.installed) return false;
    return true;
}

// Can be called repeatedly: it does nothing until the job is done, then acts once. On an error the
// placeholder stays and the job is not retried.
void AmbientContent::install(Work& w) {
    if (w.installed || !w.job || !w.job->done()) return;
    w.installed = true;
    const auto k = static_cast<size_t>(w.index);
    if (w.picture) {
        if (!w.job->error().empty()) {
            engine().log("ambient failed: picture " + std::to_string(w.index) + ": " +
                         w.job->error());
        } else if (k < pictures.size() && w.bytes->size() == pictures[k]->rgba.size()) {
            auto& tex = *pictures[k];
            tex.rgba = std::move(*w.bytes);
            ++tex.version;
        }
        if (--picturesLeft_ == 0) engine().log("ambient ready: pictures");
        return;
    }
    const char* id = sounds::ambientInfo(w.index).id;
    if (!w.job->error().empty()) {
        engine().log("ambient failed: " + std::string(id) + ": " + w.job->error());
        return;
    }
    if (k < clips.size() && engine::fillPendingClip(*clips[k], floatsFromBytes(*w.bytes)))
        engine().log("ambient ready: " + std::string(id));
}

void AmbientContent::Update() {
    ++framesSeen_;
    if (!prepared_) {
        // With prefetchFrame 10 the work starts on the 11th update; a negative value turns
        // prefetching off. An inline worker would do all the work within this frame, so it waits
        // for an audible source instead.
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
