/*
 * Turns rendered RGBA pictures and stereo float sound into a video, a GIF or PNG files, on a
 * thread of its own. OPEN sets up the codecs, the container and its header and then starts the
 * thread; BUFFER, FRAME and SOUND pass data through a queue under one mutex and one condition
 * variable to run, which calls process for each item. FINISH lets the queue empty, joins the
 * thread, flushes the delayed data in order and renames the temporary files, while CANCEL abandons
 * the queue and removes them. The FFmpeg objects in State have no lock of their own: they belong
 * to the opening thread until the encoder thread starts, and to the caller again after the join.
 */
#include "record/encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace RECORD {
namespace fs = std::filesystem;

namespace {

// Bounds the memory held by waiting pictures: at 1920x1080 one takes 8,294,400 bytes, so three
// take about 25 MB. Sound pieces are not counted.
constexpr size_t QUEUED_FRAMES = 3;  // pictures waiting for the encoder before the renderer waits

// Seconds on a clock that never steps back; its zero point is arbitrary, so only differences
// between two calls mean anything.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string averror(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// ".NAME.part" beside the file: hidden, and never taken for the finished file.
std::string partName(const std::string& path) {
  // Staying in the target's own folder keeps the final rename on one volume: "out/clip.mp4" is
  // written as "out/.clip.mp4.part".
  const fs::path file(path);
  return (file.parent_path() / ("." + file.filename().string() + ".part")).string();
}

// Why a file cannot be made in its folder, tried by making it; "" when it can.
std::string writable(const std::string& path) {
  // The C standard does not oblige fopen to set errno, so it is cleared first, and a failure that
  // leaves it at 0 is reported as EACCES rather than as success.
  errno = 0;
  // Opening with "wb" creates or empties the file, so this must be given the temporary name and
  // the caller removes the probe afterwards.
  std::FILE* probe = std::fopen(path.c_str(), "wb");
  if (probe == nullptr) return std::strerror(errno != 0 ? errno : EACCES);
  std::fclose(probe);
  return "";
}

// One encoder with its stream in a container (or none for pictures).
struct Coder {
  // Owned here and freed by the destructor, which accepts null; a copy of a Coder would free the
  // same context twice.
  AVCodecContext* context = nullptr;
  // Borrowed: the stream belongs to the container and goes when that is freed.
  AVStream* stream = nullptr;
  ~Coder() { avcodec_free_context(&context); }
};

}  // namespace

// Everything one recording needs from FFmpeg. The destructor frees it whatever stage openFiles
// reached, so an early return there needs no cleanup of its own.
struct Encoder::State {
  // The container (MP4, WebM, GIF) or the .wav beside pictures.
  AVFormatContext* container = nullptr;
  std::string containerPart;  // its temporary name
  bool headerWritten = false;
  Coder video;
  Coder audio;
  Coder picture;  // PNG
  SwsContext* scaler = nullptr;
  AVFrame* frame = nullptr;       // the converted picture
  AVFrame* soundFrame = nullptr;  // one encoder frame of sound
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVPacket* packet = nullptr;
  // Doubles as the next picture's timestamp, since the video time base is one picture long.
  int64_t frames = 0;        // pictures taken
  // Likewise the next sound frame's timestamp, in samples.
  int64_t soundSamples = 0;  // samples encoded (output rate)
  // Pictures: (temporary, final) names written so far; the last picture for a single PNG.
  std::vector<std::pair<std::string, std::string>> pictures;
  // Raw RGBA as the renderer gave it, rows bottom-up; it is converted in FINISH.
  std::vector<uint8_t> lastPicture;
  // GIF: the palette is made from the whole recording, so the pictures wait in a file until then.
  AVFilterGraph* paletteGraph = nullptr;
  // Both ends are owned by paletteGraph and are freed with it.
  AVFilterContext* paletteIn = nullptr;
  AVFilterContext* paletteOut = nullptr;
  // From tmpfile, so the system deletes it when it is closed.
  std::FILE* held = nullptr;
  ENCODERTIMES times;

  ~State() {
    if (held != nullptr) std::fclose(held);
    avfilter_graph_free(&paletteGraph);
    av_audio_fifo_free(fifo);
    swr_free(&resampler);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_frame_free(&soundFrame);
    av_packet_free(&packet);
    if (container != nullptr) {
      // Freeing the format context does not close the file it writes to, so that comes first.
      if (container->pb != nullptr) avio_closep(&container->pb);
      avformat_free_context(container);
    }
  }
};

namespace {

// Sends one frame (null: the end) and writes every packet that comes out into the container.
bool drain(AVFormatContext* container, Coder& coder, AVFrame* frame, AVPacket* packet, std::string& error) {
  // AVERROR_EOF means that the encoder was already flushed, which is not treated as a failure.
  int result = avcodec_send_frame(coder.context, frame);
  if (result < 0 && result != AVERROR_EOF) {
    error = std::string("encoding failed: ") + averror(result);
    return false;
  }
  for (;;) {
    result = avcodec_receive_packet(coder.context, packet);
    // EAGAIN is the normal way out: the encoder wants more input. Encoders that look ahead may
    // take many pictures before the first packet appears, so no packet is no error.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) {
      error = std::string("encoding failed: ") + averror(result);
      return false;
    }
    // A picture lasts one frame (the GIF's delays come from this).
    if (packet->duration == 0 && coder.context->codec_type == AVMEDIA_TYPE_VIDEO) packet->duration = 1;
    // The encoder counts in its own time base, but writing the header may have changed the
    // stream's. WebM counts milliseconds, so at 25 fps timestamp 3 becomes 120.
    av_packet_rescale_ts(packet, coder.context->time_base, coder.stream->time_base);
    packet->stream_index = coder.stream->index;
    // Takes over the packet's data and leaves the packet blank, so it can be reused without an
    // unref. It also holds packets back as needed to keep sound and pictures in time order.
    result = av_interleaved_write_frame(container, packet);
    if (result < 0) {
      error = std::string("writing failed: ") + averror(result);
      return false;
    }
  }
}

}  // namespace

// Fits only coders that have a stream in the container. The PNG coder has none, so its packets are
// fetched and written by hand.
#define DRAIN(coder, frame) drain(state_->container, (coder), (frame), state_->packet, error_)

Encoder::Encoder() = default;

// A std::thread destroyed while still joinable ends the program, so an open recording is
// cancelled, which joins it.
Encoder::~Encoder() {
  if (open_) CANCEL();
}

// On failure the files go before the State, because the State holds their names and the open
// handle.
bool Encoder::OPEN(const ENCODERSETTINGS& settings, std::string& error) {
  if (openFiles(settings, error)) return true;
  removeWritten();
  state_.reset();
  return false;
}

// The order matters: codec options and flags before avcodec_open2, stream parameters after it, all
// streams before the header, and the thread last, so that no early return leaves a thread running.
bool Encoder::openFiles(const ENCODERSETTINGS& settings, std::string& error) {
  // FFmpeg's own notes (encoder settings, statistics) would land on the editor's stderr.
  static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
  (void)quiet;
  settings_ = settings;
  state_ = std::make_unique<State>();
  State& s = *state_;
  const bool pictures = settings.format == FORMAT::PNG || settings.format == FORMAT::PNGSEQUENCE;
  if (settings.width <= 0 || settings.height <= 0 || settings.fps <= 0) {
    error = "no picture to record";
    return false;
  }

  // The folder must take the file: tried before anything is rendered.
  const std::string firstFile = settings.format == FORMAT::PNGSEQUENCE ? SEQUENCENAME(settings.path, 1) : settings.path;
  // A sequence is probed with the name of its first picture, number 1, which is also where process
  // starts counting.
  if (const std::string why = writable(partName(firstFile)); !why.empty()) {
    error = "cannot write " + firstFile + ": " + why;
    return false;
  }
  // The error_code form does not throw; a probe that cannot be removed is no reason to stop.
  std::error_code ec;
  fs::remove(partName(firstFile), ec);

  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();

  // The container: the recording's own, or the .wav beside pictures.
  const char* containerName = nullptr;
  std::string containerPath;
  switch (settings.format) {
    case FORMAT::MP4: containerName = "mp4"; containerPath = settings.path; break;
    case FORMAT::WEBM: containerName = "webm"; containerPath = settings.path; break;
    case FORMAT::GIF: containerName = "gif"; containerPath = settings.path; break;
    default:
      if (settings.sound) {
        containerName = "wav";
        containerPath = SOUNDFILE(settings.path);
      }
      break;
  }
  if (containerName != nullptr) {
    s.containerPart = partName(containerPath);
    // The format is given by name because the temporary name ends in ".part", from which FFmpeg
    // could not tell it.
    if (avformat_alloc_output_context2(&s.container, nullptr, containerName, s.containerPart.c_str()) < 0 ||
        s.container == nullptr) {
      error = std::string("no ") + containerName + " writer in this FFmpeg";
      return false;
    }
  }

  // Video.
  const AVCodec* videoCodec = nullptr;
  AVPixelFormat pixels = AV_PIX_FMT_YUV420P;
  switch (settings.format) {
    // Asked for by name, since the preset and crf options set further down are this encoder's own.
    case FORMAT::MP4: videoCodec = avcodec_find_encoder_by_name("libx264"); break;
    case FORMAT::WEBM: videoCodec = avcodec_find_encoder_by_name("libvpx-vp9"); break;
    case FORMAT::GIF: videoCodec = avcodec_find_encoder(AV_CODEC_ID_GIF); pixels = AV_PIX_FMT_PAL8; break;
    default: videoCodec = avcodec_find_encoder(AV_CODEC_ID_PNG); pixels = AV_PIX_FMT_RGB24; break;
  }
  if (videoCodec == nullptr) {
    error = std::string("this FFmpeg has no encoder for ") + FORMATNAME(settings.format);
    return false;
  }
  // PNG formats use the coder without a stream, so the set-up below serves both cases and only the
  // stream is left out.
  Coder& picture = pictures ? s.picture : s.video;
  picture.context = avcodec_alloc_context3(videoCodec);
  AVCodecContext* v = picture.context;
  v->width = settings.width;
  v->height = settings.height;
  v->pix_fmt = pixels;
  // One tick is one picture, so timestamps are plain picture numbers: at 60 fps, picture 90 stands
  // at 1.5 seconds.
  v->time_base = AVRational{1, settings.fps};
  v->framerate = AVRational{settings.fps, 1};
  if (settings.format == FORMAT::MP4 || settings.format == FORMAT::WEBM) {
    // At most two seconds between key frames, which limits how far a player must decode when
    // seeking: 120 pictures at 60 fps.
    v->gop_size = settings.fps * 2;
    // These values only label the stream. Without the label players may guess another matrix from
    // the picture size and show shifted colours.
    v->colorspace = AVCOL_SPC_SMPTE170M;  // what the RGB to YUV conversion below uses
    v->color_primaries = AVCOL_PRI_SMPTE170M;
    v->color_trc = AVCOL_TRC_SMPTE170M;
    v->color_range = AVCOL_RANGE_MPEG;
  }
  if (settings.format == FORMAT::GIF) {
    // Each picture only where it changed, but whole there: marking unchanged pixels transparent
    // needs a transparent palette entry, which the palette made from the recording does not have.
    av_opt_set(v->priv_data, "gifflags", "offsetting", 0);
  } else if (settings.format == FORMAT::MP4) {
    av_opt_set(v->priv_data, "preset", "veryfast", 0);
    av_opt_set(v->priv_data, "crf", "20", 0);
  } else if (settings.format == FORMAT::WEBM) {
    // With libvpx a bit rate of zero makes crf a pure quality target; any other value would also
    // act as a cap.
    v->bit_rate = 0;
    av_opt_set(v->priv_data, "deadline", "realtime", 0);
    av_opt_set(v->priv_data, "cpu-used", "8", 0);
    av_opt_set(v->priv_data, "row-mt", "1", 0);
    av_opt_set(v->priv_data, "crf", "32", 0);
  }
  // MP4 keeps the codec's parameters in the file header instead of the stream, and the encoder
  // must know that before it opens. For PNG the container is the .wav, which has no say over the
  // picture coder.
  if (s.container != nullptr && !pictures && (s.container->oformat->flags & AVFMT_GLOBALHEADER))
    v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int result = avcodec_open2(v, videoCodec, nullptr);
  if (result < 0) {
    error = std::string("cannot start the ") + videoCodec->name + " encoder: " + averror(result);
    return false;
  }
  if (!pictures) {
    // Made after avcodec_open2, because the parameters copied here include the header data that
    // opening the encoder produces.
    s.video.stream = avformat_new_stream(s.container, nullptr);
    avcodec_parameters_from_context(s.video.stream->codecpar, v);
    s.video.stream->time_base = v->time_base;
    s.video.stream->avg_frame_rate = v->framerate;
    s.video.stream->r_frame_rate = v->framerate;
  }

  // The colour conversion; GL's rows run bottom-up, so every picture is read from its last row.
  const AVPixelFormat converted = settings.format == FORMAT::GIF ? AV_PIX_FMT_RGB32 : pixels;
  // Source and target sizes are equal, so this changes only the pixel format. A GIF stays in full
  // colour here, because its palette is not known until the recording ends.
  s.scaler = sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGBA, settings.width, settings.height, converted,
                            SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  s.frame->format = converted;
  s.frame->width = settings.width;
  s.frame->height = settings.height;
  // The buffer's size is worked out from the format, width and height set just above, so they must
  // come first.
  if (s.scaler == nullptr || av_frame_get_buffer(s.frame, 0) < 0) {
    error = "cannot convert the pictures' colours";
    return false;
  }

  if (settings.format == FORMAT::GIF) {
    // Holds the converted pictures uncompressed: 640x480 needs 1,228,800 bytes for each.
    s.held = std::tmpfile();
    s.paletteGraph = avfilter_graph_alloc();
    char arguments[160];
    // A buffer source has no input to learn from, so the size, format and time base must match the
    // frames that process will send.
    std::snprintf(arguments, sizeof arguments, "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1",
                  settings.width, settings.height, static_cast<int>(AV_PIX_FMT_RGB32), settings.fps);
    AVFilterContext* generator = nullptr;
    const bool made =
        s.held != nullptr && s.paletteGraph != nullptr &&
        avfilter_graph_create_filter(&s.paletteIn, avfilter_get_by_name("buffer"), "in", arguments, nullptr,
                                     s.paletteGraph) >= 0 &&
        // The palette from every pixel of the recording, with no transparent entry: a glow's soft
        // gradients get the most colours.
        avfilter_graph_create_filter(&generator, avfilter_get_by_name("palettegen"), "palette",
                                     "stats_mode=full:reserve_transparent=0", nullptr, s.paletteGraph) >= 0 &&
        avfilter_graph_create_filter(&s.paletteOut, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                     s.paletteGraph) >= 0 &&
        avfilter_link(s.paletteIn, 0, generator, 0) >= 0 && avfilter_link(generator, 0, s.paletteOut, 0) >= 0 &&
        avfilter_graph_config(s.paletteGraph, nullptr) >= 0;
    // The chain above stops at the first step that fails, so later steps never see a missing file,
    // graph or filter.
    if (!made) {
      error = "cannot make the GIF's palette filter";
      return false;
    }
  }

  // Sound.
  if (settings.sound) {
    const AVCodec* audioCodec = nullptr;
    // The rate of the encoded sound, which may differ from the incoming one. Opus does not take
    // 44100 Hz, so WebM uses 48000 and the resampler bridges the gap: 735 samples in become about
    // 800 out.
    int rate = settings.sampleRate;
    switch (settings.format) {
      case FORMAT::MP4: audioCodec = avcodec_find_encoder(AV_CODEC_ID_AAC); break;
      case FORMAT::WEBM: audioCodec = avcodec_find_encoder_by_name("libopus"); rate = 48000; break;
      case FORMAT::PNG:
      case FORMAT::PNGSEQUENCE: audioCodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE); break;
      default: break;
    }
    // Also the way out for a GIF with sound: the switch picks no codec for it, so the recording is
    // refused.
    if (audioCodec == nullptr) {
      error = std::string("this FFmpeg has no sound encoder for ") + FORMATNAME(settings.format);
      return false;
    }
    s.audio.context = avcodec_alloc_context3(audioCodec);
    AVCodecContext* a = s.audio.context;
    a->sample_rate = rate;
    av_channel_layout_default(&a->ch_layout, 2);
    // The encoder's first listed format, planar or interleaved; the resampler delivers it and the
    // FIFO stores it, so the three must agree.
    a->sample_fmt = audioCodec->sample_fmts != nullptr ? audioCodec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    if (settings.format == FORMAT::WEBM) a->sample_fmt = AV_SAMPLE_FMT_FLT;
    a->bit_rate = settings.format == FORMAT::MP4 ? 160000 : 128000;
    // One tick is one sample, which lets the running sample count serve as the timestamp.
    a->time_base = AVRational{1, rate};
    if (s.container->oformat->flags & AVFMT_GLOBALHEADER) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    result = avcodec_open2(a, audioCodec, nullptr);
    if (result < 0) {
      error = std::string("cannot start the ") + audioCodec->name + " encoder: " + averror(result);
      return false;
    }
    s.audio.stream = avformat_new_stream(s.container, nullptr);
    avcodec_parameters_from_context(s.audio.stream->codecpar, a);
    s.audio.stream->time_base = a->time_base;
    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    // The input side is fixed to what SOUND queues: interleaved stereo floats at the caller's
    // rate.
    if (swr_alloc_set_opts2(&s.resampler, &a->ch_layout, a->sample_fmt, rate, &stereo, AV_SAMPLE_FMT_FLT,
                            settings.sampleRate, 0, nullptr) < 0 ||
        swr_init(s.resampler) < 0) {
      error = "cannot convert the sound";
      return false;
    }
    // 4096 samples is only the starting size; the FIFO grows when more is written.
    s.fifo = av_audio_fifo_alloc(a->sample_fmt, 2, 4096);
    s.soundFrame = av_frame_alloc();
  }

  if (s.container != nullptr) {
    result = avio_open(&s.container->pb, s.containerPart.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
      error = "cannot write " + containerPath + ": " + averror(result);
      return false;
    }
    AVDictionary* options = nullptr;
    // The index first, so that players start before the whole file has arrived.
    if (settings.format == FORMAT::MP4) av_dict_set(&options, "movflags", "+faststart", 0);
    if (settings.format == FORMAT::GIF) av_dict_set(&options, "loop", "0", 0);  // for ever
    // Fixes the list of streams and may change their time bases, so it comes after both streams
    // are set up.
    result = avformat_write_header(s.container, &options);
    av_dict_free(&options);
    if (result < 0) {
      error = "cannot write " + containerPath + ": " + averror(result);
      return false;
    }
    s.headerWritten = true;
  }

  // No lock is needed, as the thread that shares these flags does not exist yet.
  closing_ = stopping_ = failed_ = false;
  error_.clear();
  open_ = true;
  thread_ = std::thread([this] { run(); });
  return true;
}

// Lends a picture buffer for FRAME to take back, reusing one the encoder has finished with where
// possible, to spare a large allocation per picture.
std::vector<uint8_t> Encoder::BUFFER() {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t bytes = static_cast<size_t>(settings_.width) * settings_.height * 4;
  if (!spare_.empty()) {
    std::vector<uint8_t> buffer = std::move(spare_.back());
    spare_.pop_back();
    // A reused buffer can be empty: for a single PNG, process swaps it with the previous picture,
    // and before the first one there is none.
    buffer.resize(bytes);
    return buffer;
  }
  return std::vector<uint8_t>(bytes);
}

// Blocks while three pictures wait, so the renderer cannot outrun the encoder. Failure and
// cancelling also end the wait, otherwise the renderer would hang on a thread that has stopped.
void Encoder::FRAME(std::vector<uint8_t>&& rgba) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] {
    size_t pictures = 0;
    for (const Item& item : queue_) pictures += item.video ? 1 : 0;
    return pictures < QUEUED_FRAMES || failed_ || stopping_;
  });
  // The picture is dropped silently; FINISH reports the failure.
  if (failed_ || stopping_) return;
  queue_.push_back(Item{true, std::move(rgba)});
  // Renderer and encoder wait on the same condition variable, so all waiters are woken and each
  // tests its own condition.
  changed_.notify_all();
}

// Copies the samples, so the caller may reuse its buffer at once, and never waits for room. 735
// stereo samples make 735 * 2 * 4 = 5880 bytes.
void Encoder::SOUND(const float* stereo, int frames) {
  if (!settings_.sound || frames <= 0) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(frames) * 2 * sizeof(float));
  std::memcpy(bytes.data(), stereo, bytes.size());
  std::lock_guard<std::mutex> lock(mutex_);
  if (failed_ || stopping_) return;
  queue_.push_back(Item{false, std::move(bytes)});
  changed_.notify_all();
}

// The thread's body. Closing lets it work through what is queued before it leaves; stopping makes
// it leave after the current item, whatever still waits.
void Encoder::run() {
  for (;;) {
    Item item;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty() || closing_ || stopping_; });
      if (stopping_ || (queue_.empty() && closing_)) return;
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs without the lock, so the renderer can queue the next picture while this one is encoded.
    const bool ok = process(item);
    std::lock_guard<std::mutex> lock(mutex_);
    // Picture buffers go back for BUFFER to hand out; sound buffers vary in size and are simply
    // freed.
    if (item.video) spare_.push_back(std::move(item.data));
    if (!ok) failed_ = true;
    changed_.notify_all();
    // A failed thread ends here with items perhaps still queued. The notification above has
    // already released a waiting FRAME.
    if (!ok) return;
  }
}

// On the encoder's thread: one picture or a piece of sound into the files.
bool Encoder::process(Item& item) {
  State& s = *state_;
  if (!item.video) {
    if (s.resampler == nullptr) return true;
    const double start = now();
    const int inFrames = static_cast<int>(item.data.size() / (2 * sizeof(float)));
    // An upper limit that includes samples the resampler still holds from earlier calls; the real
    // number is what swr_convert returns.
    const int room = swr_get_out_samples(s.resampler, inFrames);
    uint8_t** planes = nullptr;
    av_samples_alloc_array_and_samples(&planes, nullptr, 2, room, s.audio.context->sample_fmt, 0);
    const uint8_t* in[1] = {item.data.data()};
    const int got = swr_convert(s.resampler, planes, room, in, inFrames);
    if (got > 0) av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(planes), got);
    // The samples of both channels are one block that starts at the first plane; the array of
    // pointers is a second allocation.
    av_freep(&planes[0]);
    av_freep(&planes);
    s.times.convert += now() - start;
    const double encodeStart = now();
    // A frame size of zero means that the encoder takes any length, as PCM does, and 1024 is then
    // used.
    const int size = s.audio.context->frame_size > 0 ? s.audio.context->frame_size : 1024;
    // A shorter frame is allowed only at the very end, so the rest waits for the next piece. With
    // a size of 1024, 735 samples give no frame; 735 more make 1470, which gives one frame and
    // leaves 446.
    while (av_audio_fifo_size(s.fifo) >= size) {
      // The encoder may still hold the last frame's buffer, so this lets go of it and a new one is
      // allocated. It also clears the fields, hence they are set again each time round.
      av_frame_unref(s.soundFrame);
      s.soundFrame->nb_samples = size;
      s.soundFrame->format = s.audio.context->sample_fmt;
      av_channel_layout_copy(&s.soundFrame->ch_layout, &s.audio.context->ch_layout);
      s.soundFrame->sample_rate = s.audio.context->sample_rate;
      av_frame_get_buffer(s.soundFrame, 0);
      av_audio_fifo_read(s.fifo, reinterpret_cast<void**>(s.soundFrame->data), size);
      s.soundFrame->pts = s.soundSamples;
      s.soundSamples += size;
      if (!DRAIN(s.audio, s.soundFrame)) return false;
    }
    s.times.encode += now() - encodeStart;
    return true;
  }

  const double start = now();
  if (settings_.format == FORMAT::PNG) {
    // Only the last picture is wanted: kept until the end.
    s.lastPicture.swap(item.data);
    ++s.frames;
    s.times.convert += now() - start;
    return true;
  }
  // An encoder or filter may still refer to the previous picture's pixels; in that case this gives
  // the frame its own copy before it is overwritten.
  av_frame_make_writable(s.frame);
  const int stride = settings_.width * 4;
  // Starting at the last row with a negative stride turns the picture over without a copy. At
  // width 4 and height 3 the stride is 16, and rows are read from bytes 32, 16 and 0.
  const uint8_t* lastRow[1] = {item.data.data() + static_cast<size_t>(settings_.height - 1) * stride};
  const int upwards[1] = {-stride};
  sws_scale(s.scaler, lastRow, upwards, 0, settings_.height, s.frame->data, s.frame->linesize);
  // The first picture gets timestamp 0, while the count after this line is 1.
  s.frame->pts = s.frames++;
  s.times.convert += now() - start;

  const double encodeStart = now();
  bool ok = true;
  if (settings_.format == FORMAT::GIF) {
    // GL's alpha is whatever the passes left in it; the palette would take low alpha for
    // transparency, and the GIF is opaque.
    for (int y = 0; y < settings_.height; ++y) {
      // Rows in the frame may be padded, so they are found through linesize; the held file stores
      // them without padding.
      uint8_t* row = s.frame->data[0] + static_cast<size_t>(y) * s.frame->linesize[0];
      for (int x = 0; x < settings_.width; ++x) row[x * 4 + 3] = 0xFF;  // RGB32 is B, G, R, A in memory
    }
    // Kept for the second pass, and counted into the palette now.
    for (int y = 0; y < settings_.height && ok; ++y)
      ok = std::fwrite(s.frame->data[0] + static_cast<size_t>(y) * s.frame->linesize[0], 1, stride, s.held) ==
           static_cast<size_t>(stride);
    if (!ok) error_ = "cannot hold the GIF's pictures: " + std::string(std::strerror(errno));
    else if (av_buffersrc_add_frame_flags(s.paletteIn, s.frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) {
      error_ = "the GIF's palette filter failed";
      ok = false;
    }
  } else if (settings_.format == FORMAT::PNGSEQUENCE) {
    // Turns true once a packet is safely in its file. The loop then ends when the encoder asks for
    // the next picture.
    ok = false;
    int result = avcodec_send_frame(s.picture.context, s.frame);
    while (result >= 0) {
      result = avcodec_receive_packet(s.picture.context, s.packet);
      if (result < 0) break;
      // The count has already been raised, so the first picture gets number 1.
      const std::string final = SEQUENCENAME(settings_.path, static_cast<int>(s.frames));
      const std::string part = partName(final);
      std::FILE* file = std::fopen(part.c_str(), "wb");
      if (file == nullptr) {
        error_ = "cannot write " + final + ": " + std::strerror(errno);
        av_packet_unref(s.packet);
        return false;
      }
      // Noted before anything is written, so that a half-written file is removed too if this
      // fails.
      s.pictures.emplace_back(part, final);
      const bool written = std::fwrite(s.packet->data, 1, s.packet->size, file) == static_cast<size_t>(s.packet->size);
      // Buffered bytes may reach the disk only now, so a full disk can show up here first.
      const bool closed = std::fclose(file) == 0;
      av_packet_unref(s.packet);
      if (!written || !closed) {
        error_ = "cannot write " + final + ": " + std::strerror(errno);
        return false;
      }
      ok = true;
    }
    if (!ok) error_ = "the PNG encoder gave no picture";
  } else {
    ok = DRAIN(s.video, s.frame);
  }
  s.times.encode += now() - encodeStart;
  return ok;
}

namespace {

// Encodes one converted picture as a PNG file under its temporary name.
bool writePicture(AVCodecContext* coder, AVFrame* frame, AVPacket* packet, const std::string& part,
                  const std::string& final, std::string& error) {
  if (avcodec_send_frame(coder, frame) < 0 || avcodec_receive_packet(coder, packet) < 0) {
    error = "the PNG encoder gave no picture";
    return false;
  }
  std::FILE* file = std::fopen(part.c_str(), "wb");
  bool ok = file != nullptr && std::fwrite(packet->data, 1, packet->size, file) == static_cast<size_t>(packet->size);
  if (file != nullptr && std::fclose(file) != 0) ok = false;
  av_packet_unref(packet);
  if (!ok) error = "cannot write " + final + ": " + std::strerror(errno);
  return ok;
}

}  // namespace

// Ends the recording. The flushing runs down the chain (resampler, FIFO, filters, encoders, then
// the trailer), and the finished names appear only when all of it has worked.
bool Encoder::FINISH(std::string& error) {
  if (!open_) {
    error = "nothing was recorded";
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    changed_.notify_all();
  }
  // From here this thread alone uses the State, so failed_ and error_ are read without the lock.
  if (thread_.joinable()) thread_.join();
  State& s = *state_;
  bool ok = !failed_;
  const double start = now();

  // The sound's last samples: what the resampler holds, then a short last frame.
  if (ok && s.resampler != nullptr) {
    const int room = swr_get_out_samples(s.resampler, 0) + 64;
    uint8_t** planes = nullptr;
    av_samples_alloc_array_and_samples(&planes, nullptr, 2, room, s.audio.context->sample_fmt, 0);
    // A null input asks for the samples held back for filtering; without it the sound would end
    // slightly early.
    const int got = swr_convert(s.resampler, planes, room, nullptr, 0);
    if (got > 0) av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(planes), got);
    av_freep(&planes[0]);
    av_freep(&planes);
    const int size = s.audio.context->frame_size > 0 ? s.audio.context->frame_size : 1024;
    while (ok && av_audio_fifo_size(s.fifo) > 0) {
      // Full frames while there is enough, then the remainder: 446 samples left over make one last
      // frame of 446.
      const int take = std::min(size, av_audio_fifo_size(s.fifo));
      av_frame_unref(s.soundFrame);
      s.soundFrame->nb_samples = take;
      s.soundFrame->format = s.audio.context->sample_fmt;
      av_channel_layout_copy(&s.soundFrame->ch_layout, &s.audio.context->ch_layout);
      s.soundFrame->sample_rate = s.audio.context->sample_rate;
      av_frame_get_buffer(s.soundFrame, 0);
      av_audio_fifo_read(s.fifo, reinterpret_cast<void**>(s.soundFrame->data), take);
      s.soundFrame->pts = s.soundSamples;
      s.soundSamples += take;
      ok = DRAIN(s.audio, s.soundFrame);
    }
    // The null frame makes the encoder give up its delayed packets, which must be in the file
    // before the trailer.
    if (ok) ok = DRAIN(s.audio, nullptr);
  }

  if (ok && settings_.format == FORMAT::GIF) {
    // Second pass: the palette of the whole recording, then every held picture mapped onto it.
    AVFrame* palette = av_frame_alloc();
    AVFrame* mapped = av_frame_alloc();
    AVFilterGraph* graph = avfilter_graph_alloc();
    AVFilterContext *in = nullptr, *pal = nullptr, *use = nullptr, *out = nullptr;
    char arguments[160];
    // palettegen gives its palette only when its input ends, so the null frame has to come before
    // the palette is fetched.
    ok = av_buffersrc_add_frame(s.paletteIn, nullptr) >= 0 && av_buffersink_get_frame(s.paletteOut, palette) >= 0;
    if (ok) {
      std::snprintf(arguments, sizeof arguments, "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1",
                    settings_.width, settings_.height, static_cast<int>(AV_PIX_FMT_RGB32), settings_.fps);
      char paletteArguments[160];
      // The palette travels as a small picture, so its source is described with that picture's own
      // size and format.
      std::snprintf(paletteArguments, sizeof paletteArguments,
                    "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1", palette->width, palette->height,
                    palette->format, settings_.fps);
      ok = avfilter_graph_create_filter(&in, avfilter_get_by_name("buffer"), "in", arguments, nullptr, graph) >= 0 &&
           avfilter_graph_create_filter(&pal, avfilter_get_by_name("buffer"), "pal", paletteArguments, nullptr,
                                        graph) >= 0 &&
           // Error diffusion: a glow's gradient becomes a fine grain instead of bands.
           avfilter_graph_create_filter(&use, avfilter_get_by_name("paletteuse"), "use", "dither=sierra2_4a",
                                        nullptr, graph) >= 0 &&
           avfilter_graph_create_filter(&out, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) >= 0 &&
           avfilter_link(in, 0, use, 0) >= 0 && avfilter_link(pal, 0, use, 1) >= 0 &&
           avfilter_link(use, 0, out, 0) >= 0 && avfilter_graph_config(graph, nullptr) >= 0;
      if (ok) {
        // One palette at time 0 followed by the end of its stream: it then holds for the whole
        // recording.
        palette->pts = 0;
        ok = av_buffersrc_add_frame(pal, palette) >= 0 && av_buffersrc_add_frame(pal, nullptr) >= 0;
      }
    }
    if (!ok) error_ = "the GIF's palette filter failed";
    // The file stands at its end after the first pass; C also requires a repositioning between
    // writing and reading the same stream.
    std::rewind(s.held);
    const int stride = settings_.width * 4;
    // Encodes whatever the filter has ready. An empty filter counts as success, as it may simply
    // need another picture.
    auto pull = [&]() {
      for (;;) {
        const int got = av_buffersink_get_frame(out, mapped);
        if (got < 0) return got == AVERROR(EAGAIN) || got == AVERROR_EOF;
        // Clears any picture type carried along by the filter, so that the encoder chooses for
        // itself.
        mapped->pict_type = AV_PICTURE_TYPE_NONE;
        const bool sent = DRAIN(s.video, mapped);
        av_frame_unref(mapped);
        if (!sent) return false;
      }
    };
    for (int64_t i = 0; ok && i < s.frames; ++i) {
      av_frame_make_writable(s.frame);
      for (int y = 0; y < settings_.height && ok; ++y)
        ok = std::fread(s.frame->data[0] + static_cast<size_t>(y) * s.frame->linesize[0], 1, stride, s.held) ==
             static_cast<size_t>(stride);
      if (!ok) {
        error_ = "cannot read the GIF's held pictures back";
        break;
      }
      // The held file contains pixels and no times, so the timestamps are counted again from 0 as
      // in the first pass.
      s.frame->pts = i;
      ok = av_buffersrc_add_frame_flags(in, s.frame, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0 && pull();
    }
    // The filter is emptied before the encoder, since its last pictures still have to pass through
    // it.
    if (ok) ok = av_buffersrc_add_frame(in, nullptr) >= 0 && pull();
    if (ok) ok = DRAIN(s.video, nullptr);
    avfilter_graph_free(&graph);
    av_frame_free(&palette);
    av_frame_free(&mapped);
  } else if (ok && (settings_.format == FORMAT::MP4 || settings_.format == FORMAT::WEBM)) {
    ok = DRAIN(s.video, nullptr);
  } else if (ok && settings_.format == FORMAT::PNG) {
    // A single PNG with no picture at all is an error, and there would be no last row to point at
    // below.
    ok = !s.lastPicture.empty();
    if (!ok) error_ = "no picture was recorded";
    if (ok) {
      const int stride = settings_.width * 4;
      const uint8_t* lastRow[1] = {s.lastPicture.data() + static_cast<size_t>(settings_.height - 1) * stride};
      const int upwards[1] = {-stride};
      av_frame_make_writable(s.frame);
      sws_scale(s.scaler, lastRow, upwards, 0, settings_.height, s.frame->data, s.frame->linesize);
      s.pictures.emplace_back(partName(settings_.path), settings_.path);
      ok = writePicture(s.picture.context, s.frame, s.packet, s.pictures.back().first, settings_.path, error_);
    }
  }

  if (ok && s.container != nullptr) {
    // Completes the file, for MP4 with its index, so it must follow the last packet.
    const int result = av_write_trailer(s.container);
    if (result < 0) error_ = "writing failed: " + averror(result);
    // Closing writes out what is still buffered, so its result is checked before the file gets its
    // final name.
    ok = result >= 0 && avio_closep(&s.container->pb) >= 0;
    if (!ok && error_.empty()) error_ = "cannot close " + s.containerPart;
  }
  s.times.encode += now() - start;

  // Into place: the pictures, then the container (or the sound beside the pictures).
  finalFiles_.clear();
  std::error_code ec;
  if (ok) {
    for (const auto& [part, final] : s.pictures) {
      fs::rename(part, final, ec);
      if (ec) {
        error_ = "cannot write " + final + ": " + ec.message();
        ok = false;
        break;
      }
      finalFiles_.push_back(final);
    }
  }
  if (ok && s.container != nullptr) {
    const std::string final = settings_.format == FORMAT::MP4 || settings_.format == FORMAT::WEBM || settings_.format == FORMAT::GIF
                                  ? settings_.path
                                  : SOUNDFILE(settings_.path);
    fs::rename(s.containerPart, final, ec);
    if (ec) {
      error_ = "cannot write " + final + ": " + ec.message();
      ok = false;
    } else {
      // Lists what already carries its final name, so that a later failure can take it back.
      finalFiles_.push_back(final);
    }
  }
  if (!ok) {
    // All or nothing: files already in place are removed again, and removeWritten clears those
    // still under temporary names. Names that no longer exist are passed over through ec.
    for (const std::string& file : finalFiles_) fs::remove(file, ec);
    finalFiles_.clear();
    removeWritten();
    error = error_.empty() ? "encoding failed" : error_;
  }
  open_ = false;
  return ok;
}

// Joins before removing, so the thread cannot write to a file or add a picture name meanwhile.
void Encoder::CANCEL() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  removeWritten();
  open_ = false;
}

void Encoder::removeWritten() {
  if (!state_) return;
  State& s = *state_;
  std::error_code ec;
  // Closed first, as some systems refuse to delete an open file. This also nulls the pointer, so
  // the State's destructor does not close it again.
  if (s.container != nullptr && s.container->pb != nullptr) avio_closep(&s.container->pb);
  if (!s.containerPart.empty()) fs::remove(s.containerPart, ec);
  for (const auto& picture : s.pictures) fs::remove(picture.first, ec);
  s.pictures.clear();
}

// Zero before the first OPEN and after a failed one, which drops the State. After FINISH or CANCEL
// the figures remain until the next OPEN.
ENCODERTIMES Encoder::TIMES() {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_ ? state_->times : ENCODERTIMES{};
}

}  // namespace RECORD
