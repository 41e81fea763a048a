// A GIF's second pass: the palette of the whole recording, then the held pictures mapped onto it on
// threads of their own and encoded in their order.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "record/encoder_state.h"

namespace RECORD {

using namespace encoding;

namespace {

// The palette's use: held pictures in, the palette on the second input, pictures in its colours out.
bool makeMapper(AVFilterGraph* graph, const AVFrame* palette, int width, int height, AVFilterContext*& in,
                AVFilterContext*& out) {
  AVFilterContext *pal = nullptr, *use = nullptr;
  AVFrame* copy = av_frame_clone(palette);
  bool ok = copy != nullptr &&
            avfilter_graph_create_filter(&in, avfilter_get_by_name("buffer"), "in",
                                         bufferArguments(width, height, AV_PIX_FMT_RGB32, 100).c_str(), nullptr, graph) >= 0 &&
            avfilter_graph_create_filter(&pal, avfilter_get_by_name("buffer"), "pal",
                                         bufferArguments(palette->width, palette->height, palette->format, 100).c_str(),
                                         nullptr, graph) >= 0 &&
            // Error diffusion: a glow's gradient becomes a fine grain instead of bands.
            avfilter_graph_create_filter(&use, avfilter_get_by_name("paletteuse"), "use", "dither=sierra2_4a", nullptr,
                                         graph) >= 0 &&
            avfilter_graph_create_filter(&out, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) >= 0 &&
            avfilter_link(in, 0, use, 0) >= 0 && avfilter_link(pal, 0, use, 1) >= 0 && avfilter_link(use, 0, out, 0) >= 0 &&
            avfilter_graph_config(graph, nullptr) >= 0;
  if (ok) {
    copy->pts = 0;
    ok = av_buffersrc_add_frame(pal, copy) >= 0 && av_buffersrc_add_frame(pal, nullptr) >= 0;
  }
  av_frame_free(&copy);
  return ok;
}

}  // namespace

// A run of held pictures mapped onto the palette by one of the mapping threads; the encoder takes
// the runs in their order.
struct Encoder::GifPiece {
  size_t first = 0;
  size_t count = 0;
  std::vector<AVFrame*> mapped;
  bool done = false;
  bool ok = true;
  std::string error;
  ~GifPiece() {
    for (AVFrame*& frame : mapped) av_frame_free(&frame);
  }
};

namespace {
constexpr size_t GIFPIECE = 12;  // pictures a mapping thread takes at a time
}

// The mapping threads' shared state: the runs, the next to take, how many the encoder has taken.
struct Encoder::GifWork {
  AVFrame* palette = nullptr;
  std::vector<std::unique_ptr<GifPiece>> pieces;
  size_t next = 0;
  size_t encoded = 0;
  size_t ahead = 2;
  bool abort = false;
  std::mutex mutex;
  std::condition_variable changed;
};

// On a mapping thread: takes the next run (no more than two a thread ahead of the encoder), maps
// its pictures, hands it over.
void Encoder::mapGifPieces(GifWork& work) {
  State& s = *state_;
  AVFilterGraph* graph = avfilter_graph_alloc();
  AVFilterContext *in = nullptr, *out = nullptr;
  AVFrame* held = av_frame_alloc();
  held->format = AV_PIX_FMT_RGB32;
  held->width = settings_.width;
  held->height = settings_.height;
  const bool made = graph != nullptr && av_frame_get_buffer(held, 0) >= 0 &&
                    makeMapper(graph, work.palette, settings_.width, settings_.height, in, out);
  const size_t stride = static_cast<size_t>(settings_.width) * 4;
  const size_t pictureBytes = stride * settings_.height;
  for (;;) {
    GifPiece* piece = nullptr;
    {
      std::unique_lock<std::mutex> lock(work.mutex);
      // A cancel (stopping_) is heard within a twentieth of a second: it is told to the encoder's thread.
      while (!work.changed.wait_for(lock, std::chrono::milliseconds(50), [&] {
        return work.abort || stopping_ || work.next >= work.pieces.size() || work.next < work.encoded + work.ahead;
      })) {
      }
      if (work.abort || stopping_ || work.next >= work.pieces.size()) break;
      piece = work.pieces[work.next++].get();
    }
    bool ok = made;
    if (!made) piece->error = "the GIF's palette filter failed";
    for (size_t i = piece->first; ok && i < piece->first + piece->count && !stopping_; ++i) {
      for (int y = 0; y < settings_.height && ok; ++y)
        ok = pread(fileno(s.held), held->data[0] + static_cast<size_t>(y) * held->linesize[0], stride,
                   static_cast<off_t>(i * pictureBytes + y * stride)) == static_cast<ssize_t>(stride);
      if (!ok) {
        piece->error = "cannot read the GIF's held pictures back";
        break;
      }
      held->pts = s.heldStarts[i];
      AVFrame* mapped = av_frame_alloc();
      ok = mapped != nullptr && av_buffersrc_add_frame_flags(in, held, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0 &&
           av_buffersink_get_frame(out, mapped) >= 0;
      if (ok) piece->mapped.push_back(mapped);
      else {
        av_frame_free(&mapped);
        piece->error = "the GIF's palette filter failed";
      }
    }
    std::lock_guard<std::mutex> lock(work.mutex);
    piece->ok = ok && !stopping_;
    piece->done = true;
    work.changed.notify_all();
  }
  av_frame_free(&held);
  avfilter_graph_free(&graph);
}

// Second pass of a GIF: the palette of the whole recording, then the held pictures mapped onto it
// on threads of their own, a run at a time, and encoded in their order (a step each; a cancel is
// heard between two pictures).
bool Encoder::finishGif() {
  State& s = *state_;
  GifWork work;
  work.palette = av_frame_alloc();
  const bool made = work.palette != nullptr && std::fflush(s.held) == 0 &&
                    av_buffersrc_add_frame(s.paletteIn, nullptr) >= 0 &&
                    av_buffersink_get_frame(s.paletteOut, work.palette) >= 0;
  if (!made) {
    av_frame_free(&work.palette);
    error_ = "the GIF's palette filter failed";
    return false;
  }
  const size_t total = s.heldStarts.size();
  for (size_t first = 0; first < total; first += GIFPIECE) {
    auto piece = std::make_unique<GifPiece>();
    piece->first = first;
    piece->count = std::min(GIFPIECE, total - first);
    work.pieces.push_back(std::move(piece));
  }
  const size_t threads = std::max<size_t>(1, std::min<size_t>({8, std::thread::hardware_concurrency(), work.pieces.size()}));
  work.ahead = 2 * threads;
  std::vector<std::thread> mappers;
  for (size_t t = 0; t < threads; ++t) mappers.emplace_back([this, &work] { mapGifPieces(work); });
  bool ok = true;
  for (size_t j = 0; ok && j < work.pieces.size(); ++j) {
    GifPiece& piece = *work.pieces[j];
    {
      std::unique_lock<std::mutex> lock(work.mutex);
      while (!work.changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return piece.done || stopping_; })) {
      }
      if (!piece.done) {  // cancelled: the mapping threads stop without taking this run
        ok = false;
        break;
      }
    }
    ok = piece.ok;
    if (!ok) error_ = piece.error;
    for (AVFrame*& frame : piece.mapped) {
      frame->pict_type = AV_PICTURE_TYPE_NONE;
      if (ok) ok = drain(s.container, s.video, frame, s.packet, error_);
      av_frame_free(&frame);
      if (ok) ++stepsDone_;
    }
    std::lock_guard<std::mutex> lock(work.mutex);
    ++work.encoded;
    work.changed.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(work.mutex);
    work.abort = true;
    work.changed.notify_all();
  }
  for (std::thread& mapper : mappers) mapper.join();
  av_frame_free(&work.palette);
  if (ok && stopping_) ok = false;
  return ok && drain(s.container, s.video, nullptr, s.packet, error_);
}
}  // namespace RECORD
