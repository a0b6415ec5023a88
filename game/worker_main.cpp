// The page's worker program (slimetoys_worker.js + .wasm, linked as a Web Worker): runs the
// game's named tasks, and the engine's picture decoding, off the page's thread. The page sends a
// request through emscripten_call_worker; the answer (engine/core/named_task_table.h's wire form)
// goes back through emscripten_worker_respond, and the page's program puts it in place between
// frames.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/named_task_table.h"
#include "engine/render/picture_decode.h"
#include "game/sound/ambient_tasks.h"

extern "C" EMSCRIPTEN_KEEPALIVE void st_named_task(char* data, int size) {
    static const engine::NamedTasks tasks = [] {
        engine::NamedTasks t;
        game::addNamedTasks(t);
        // The downloaded pictures, decoded here off the page's thread.
        t.add(engine::kPictureDecodeTask, engine::decodePictureTask);
        return t;
    }();
    const std::span<const uint8_t> request(reinterpret_cast<const uint8_t*>(data),
                                           size > 0 ? static_cast<size_t>(size) : 0u);
    std::vector<uint8_t> answer = engine::named_wire::answer(tasks, request);
    emscripten_worker_respond(reinterpret_cast<char*>(answer.data()),
                              static_cast<int>(answer.size()));
}
