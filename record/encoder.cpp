/*
 * Runs a recording's encoding on a worker thread fed by a queue. FRAME and SOUND push items onto
 * queue_; run() takes them off in order and passes them to process(), which converts them and
 * sends them through an FFmpeg coder to the container or to single PNG files. OPEN must come
 * first: it builds container, coders, palette graph and header in that order, because each step
 * uses what the one before it made. While the thread runs, mutex_ guards the queue, the recycled
 * buffers and the plain flags, and changed_ wakes both sides. WAIT or CANCEL joins the thread, and
 * after that the caller may read the results without the lock.
 */
#include "record/encoder.h"

#include "record/encoder_state.h"


#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <system_error>
#include <utility>

#include "record/gif_timing.h"

namespace RECORD {
namespace fs = std::filesystem;

namespace encoding {

// A steady clock, so a change of the system time cannot distort a measured span. Only the
// difference of two calls means anything.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string averror(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The arguments of a filter graph's picture source.
std::string bufferArguments(int width, int height, int format, int timeBase) {
  // The fixed text is 51 characters and each of the four ints takes at most 11, so 95 in all fit
  // well inside 160.
  char arguments[160];
  std::snprintf(arguments, sizeof arguments, "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1", width,
                height, format, timeBase);
  return arguments;
}

// Sends one frame (null: the end) and writes every packet that comes out into the container.
bool drain(AVFormatContext* container, Coder& coder, AVFrame* frame, AVPacket* packet, std::string& error) {
  // One frame in does not mean one packet out: an encoder may hold frames back and later give
  // several packets at once. The loop below therefore empties it after each send.
  int result = avcodec_send_frame(coder.context, frame);
  // AVERROR_EOF here means the encoder was already flushed. That is no failure: the loop below
  // then collects what is left.
  if (result < 0 && result != AVERROR_EOF) {
    error = std::string("encoding failed: ") + averror(result);
    return false;
  }
  for (;;) {
    result = avcodec_receive_packet(coder.context, packet);
    // EAGAIN says the encoder wants more input before it gives another packet, EOF that a flush is
    // complete. Both are the normal way out.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) {
      error = std::string("encoding failed: ") + averror(result);
      return false;
    }
    // Set before the rescale, since one tick is meant in the coder's time base: one picture for a
    // video, a hundredth of a second for a GIF.
    if (packet->duration == 0 && coder.context->codec_type == AVMEDIA_TYPE_VIDEO) packet->duration = 1;
    // The container may choose its own time base when the header is written, so packets are
    // converted here. With 30 fps and a stream base of 1/15360, pts 3 becomes 1536.
    av_packet_rescale_ts(packet, coder.context->time_base, coder.stream->time_base);
    packet->stream_index = coder.stream->index;
    // This call takes over the packet's data and leaves the packet blank, so the loop can use it
    // again without an unref.
    result = av_interleaved_write_frame(container, packet);
    if (result < 0) {
      error = std::string("writing failed: ") + averror(result);
      return false;
    }
  }
}

}  // namespace encoding

using namespace encoding;

namespace {

constexpr size_t QUEUED_FRAMES = 3;  // pictures waiting for the encoder before the renderer waits

// A hidden temporary of this run's own beside the file (".NAME.XXXXXX.part"), made so that no
// other run can have it; the name is shortened to fit the folder's longest name. False with why
// the folder does not take it.
bool makeTemporary(const std::string& path, std::string& part, std::string& error) {
  const fs::path file(path);
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  // pathconf gives -1 when it fails or the folder sets no limit; 255 then serves as the limit.
  long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (longest <= 0) longest = 255;
  const std::string suffix = ".XXXXXX.part";
  std::string name = file.filename().string();
  // The suffix has 12 characters and the leading dot is one more, so a limit of 255 leaves 242
  // bytes for the name.
  const size_t room = static_cast<size_t>(longest) > suffix.size() + 1 ? static_cast<size_t>(longest) - suffix.size() - 1 : 1;
  if (name.size() > room) {
    // The cut counts bytes and may split a UTF-8 character. Trailing continuation bytes go first,
    // then the lead byte they belonged to. A name ending in C3 A9 cut after C3 loses the C3; cut
    // after A9 it loses both, one character more than needed but still valid text.
    name.resize(room);
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();  // whole characters
    if (!name.empty() && (static_cast<unsigned char>(name.back()) & 0x80) != 0) name.pop_back();
  }
  std::string pattern = ((file.parent_path() / ("." + name)).string()) + suffix;
  // Cleared so that the message below cannot report an error left by an earlier call.
  errno = 0;
  // The 5 is the length of ".part", which tells mkstemps where the six X end. It replaces them in
  // place and creates the file exclusively, so pattern then holds the real name.
  const int fd = mkstemps(pattern.data(), 5);
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno != 0 ? errno : EACCES);
    return false;
  }
  // mkstemps makes it for this user alone; the finished file gets the usual mode.
  static const mode_t mask = [] {
    // The mask can only be read by setting another, so it is set to 0 and put straight back. It
    // belongs to the whole process, and the static limits this to the first call.
    const mode_t m = umask(0);
    umask(m);
    return m;
  }();
  // With the common mask 022 this gives 0644.
  fchmod(fd, 0666 & ~mask);
  // Only the name is passed on; the writers open the file again by its path.
  close(fd);
  part = pattern;
  return true;
}


bool isVideo(FORMAT format) { return format == FORMAT::MP4 || format == FORMAT::WEBM || format == FORMAT::GIF; }
bool isPictures(FORMAT format) { return format == FORMAT::PNG || format == FORMAT::PNGSEQUENCE; }

}  // namespace


namespace {


// Encodes one converted picture as a PNG file under its temporary name.
bool writePicture(AVCodecContext* coder, AVFrame* frame, AVPacket* packet, const std::string& part,
                  const std::string& final, std::string& error) {
  // The PNG encoder turns each frame into one packet without delay, so one send and one receive
  // are enough, and the same coder takes the next picture without a flush.
  if (avcodec_send_frame(coder, frame) < 0 || avcodec_receive_packet(coder, packet) < 0) {
    error = "the PNG encoder gave no picture";
    return false;
  }
  errno = 0;
  std::FILE* file = std::fopen(part.c_str(), "wb");
  bool ok = file != nullptr && std::fwrite(packet->data, 1, packet->size, file) == static_cast<size_t>(packet->size);
  // fclose writes out what is still buffered, so a full disk may show only here. Its result counts
  // as much as that of fwrite.
  if (file != nullptr && std::fclose(file) != 0) ok = false;
  av_packet_unref(packet);
  if (!ok) error = "cannot write " + final + ": " + std::strerror(errno != 0 ? errno : EIO);
  return ok;
}

// The container for the recording (or the .wav beside pictures); none for silent pictures.
bool openContainer(Encoder::State& s, const ENCODERSETTINGS& settings, std::string& error);
bool openVideo(Encoder::State& s, const ENCODERSETTINGS& settings, std::string& error);
bool openPalette(Encoder::State& s, const ENCODERSETTINGS& settings, std::string& error);
bool openSound(Encoder::State& s, const ENCODERSETTINGS& settings, std::string& error);
bool writeHeader(Encoder::State& s, const ENCODERSETTINGS& settings, std::string& error);

}  // namespace

// Cuts the FIFO's samples into frames of the size the encoder asks for. With a frame size of 1024
// and 2500 samples waiting, two frames go out and 452 samples stay for the next call; with flush
// they go as a short last frame.
bool Encoder::State::encodeSound(bool flush, std::string& error) {
  // A frame size of 0 means the codec takes any number of samples, as PCM does; 1024 is then just
  // a handy piece.
  const int size = audio.context->frame_size > 0 ? audio.context->frame_size : 1024;
  while (av_audio_fifo_size(fifo) >= (flush ? 1 : size)) {
    const int take = std::min(size, av_audio_fifo_size(fifo));
    // The unref clears every field, so all of them are set again below. A new buffer is taken each
    // time because the encoder may still hold a reference to the last one.
    av_frame_unref(soundFrame);
    soundFrame->nb_samples = take;
    soundFrame->format = audio.context->sample_fmt;
    av_channel_layout_copy(&soundFrame->ch_layout, &audio.context->ch_layout);
    soundFrame->sample_rate = audio.context->sample_rate;
    if (av_frame_get_buffer(soundFrame, 0) < 0) {
      error = "out of memory for the sound";
      return false;
    }
    av_audio_fifo_read(fifo, reinterpret_cast<void**>(soundFrame->data), take);
    // The time base is one sample, so the running count of samples sent is itself the timestamp.
    soundFrame->pts = soundSamples;
    soundSamples += take;
    if (!drain(container, audio, soundFrame, packet, error)) return false;
  }
  // The null frame makes the encoder give up what it has held back. It accepts no more sound
  // afterwards, so flush belongs only to the finish.
  return !flush || drain(container, audio, nullptr, packet, error);
}

namespace {

bool openContainer(Encoder::State& s, const ENCODERSETTINGS& settings, std::string& error) {
  const char* name = nullptr;
  switch (settings.format) {
    case FORMAT::MP4: name = "mp4"; break;
    case FORMAT::WEBM: name = "webm"; break;
    case FORMAT::GIF: name = "gif"; break;
    // For the picture formats the container holds only the sound. Without sound the name stays
    // null, s.container is never made, and later steps test for that.
    default: name = settings.sound ? "wav" : nullptr; break;
  }
  if (name == nullptr) return true;
  s.containerFinal = isVideo(settings.format) ? settings.path : SOUNDFILE(settings.path);
  if (!makeTemporary(s.containerFinal, s.containerPart, error)) return false;
  // The format is given by name because the temporary path ends in ".part", from which FFmpeg
  // could not tell it.
  if (avformat_alloc_output_context2(&s.container, nullptr, name, s.containerPart.c_str()) < 0 || s.container == nullptr) {
    error = std::string("no ") + name + " writer in this FFmpeg";
    return false;
  }
  return true;
}

bool openVideo(Encoder::State& s, const ENCODERSETTINGS& settings, std::string& error) {
  const AVCodec* codec = nullptr;
  AVPixelFormat pixels = AV_PIX_FMT_YUV420P;
  // The MP4 and WebM encoders are asked for by name since the options set further down, such as
  // "preset" and "cpu-used", belong to those libraries.
  switch (settings.format) {
    case FORMAT::MP4: codec = avcodec_find_encoder_by_name("libx264"); break;
    case FORMAT::WEBM: codec = avcodec_find_encoder_by_name("libvpx-vp9"); break;
    case FORMAT::GIF: codec = avcodec_find_encoder(AV_CODEC_ID_GIF); pixels = AV_PIX_FMT_PAL8; break;
    default: codec = avcodec_find_encoder(AV_CODEC_ID_PNG); pixels = AV_PIX_FMT_RGB24; break;
  }
  if (codec == nullptr) {
    error = std::string("this FFmpeg has no encoder for ") + FORMATNAME(settings.format);
    return false;
  }
  const bool pictures = isPictures(settings.format);
  // Pictures get a coder without a stream, as their packets go straight to files and not through
  // the container.
  Coder& coder = pictures ? s.picture : s.video;
  coder.context = avcodec_alloc_context3(codec);
  AVCodecContext* v = coder.context;
  v->width = settings.width;
  v->height = settings.height;
  v->pix_fmt = pixels;
  // A GIF counts in the hundredths its delays are written in.
  v->time_base = settings.format == FORMAT::GIF ? AVRational{1, 100} : AVRational{1, settings.fps};
  // A GIF is declared at 50 pictures a second at most, which is two hundredths each: 60 fps
  // becomes 50, 30 stays 30.
  v->framerate = AVRational{settings.format == FORMAT::GIF ? std::min(settings.fps, 50) : settings.fps, 1};
  if (settings.format == FORMAT::MP4 || settings.format == FORMAT::WEBM) {
    // A key frame at least every two seconds, so 60 pictures apart at 30 fps, which bounds how far
    // a player must decode when it seeks.
    v->gop_size = settings.fps * 2;
    v->colorspace = AVCOL_SPC_SMPTE170M;  // what the RGB to YUV conversion uses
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
    // With libvpx, crf alone governs the quality only when the bit rate is 0; otherwise the rate
    // would act as a ceiling.
    v->bit_rate = 0;
    av_opt_set(v->priv_data, "deadline", "realtime", 0);
    av_opt_set(v->priv_data, "cpu-used", "8", 0);
    av_opt_set(v->priv_data, "row-mt", "1", 0);
    av_opt_set(v->priv_data, "crf", "32", 0);
  }
  // Must be set before avcodec_open2: the encoder then puts its headers into the extradata, which
  // avcodec_parameters_from_context copies to the stream. This is why the container has to exist
  // first.
  if (s.container != nullptr && !pictures && (s.container->oformat->flags & AVFMT_GLOBALHEADER))
    v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int result = avcodec_open2(v, codec, nullptr);
  if (result < 0) {
    error = std::string("cannot start the ") + codec->name + " encoder: " + averror(result);
    return false;
  }
  if (!pictures) {
    s.video.stream = avformat_new_stream(s.container, nullptr);
    avcodec_parameters_from_context(s.video.stream->codecpar, v);
    s.video.stream->time_base = v->time_base;
    s.video.stream->avg_frame_rate = v->framerate;
    s.video.stream->r_frame_rate = v->framerate;
  }
  // The colour conversion (a GIF's goes to the palette filter in 32-bit RGB).
  const AVPixelFormat converted = settings.format == FORMAT::GIF ? AV_PIX_FMT_RGB32 : pixels;
  // Both sides have the same size, so this changes only the pixel format.
  s.scaler = sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGBA, settings.width, settings.height, converted,
                            SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  // For a GIF this frame is 32-bit RGB while the coder was opened for PAL8. The frame goes to the
  // palette filter and the held file, never directly to that coder.
  s.frame->format = converted;
  s.frame->width = settings.width;
  s.frame->height = settings.height;
  if (s.scaler == nullptr || av_frame_get_buffer(s.frame, 0) < 0) {
    error = "cannot convert the pictures' colours";
    return false;
  }
  return true;
}

bool openPalette(Encoder::State& s, const ENCODERSETTINGS& settings, std::string& error) {
  // Needed before writeHeader, which asks it for the GIF's final delay.
  s.gif = GifTiming(settings.frames, settings.fps);
  // The palette is known only after the last picture, so the converted pictures wait on disk:
  // 640x360 takes 921600 bytes each. The system deletes a tmpfile once it is closed.
  s.held = std::tmpfile();
  s.paletteGraph = avfilter_graph_alloc();
  AVFilterContext* generator = nullptr;
  // Each step needs the one before it, and && stops at the first that fails. The graph is
  // configured last, when source, generator and sink are linked.
  const bool made =
      s.held != nullptr && s.paletteGraph != nullptr &&
      avfilter_graph_create_filter(&s.paletteIn, avfilter_get_by_name("buffer"), "in",
                                   bufferArguments(settings.width, settings.height, AV_PIX_FMT_RGB32, 100).c_str(),
                                   nullptr, s.paletteGraph) >= 0 &&
      // The palette from every pixel of the recording, with no transparent entry: a glow's soft
      // gradients get the most colours.
      avfilter_graph_create_filter(&generator, avfilter_get_by_name("palettegen"), "palette",
                                   "stats_mode=full:reserve_transparent=0", nullptr, s.paletteGraph) >= 0 &&
      avfilter_graph_create_filter(&s.paletteOut, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                   s.paletteGraph) >= 0 &&
      avfilter_link(s.paletteIn, 0, generator, 0) >= 0 && avfilter_link(generator, 0, s.paletteOut, 0) >= 0 &&
      avfilter_graph_config(s.paletteGraph, nullptr) >= 0;
  if (!made) error = "cannot make the GIF's palette filter";
  return made;
}

bool openSound(Encoder::State& s, const ENCODERSETTINGS& settings, std::string& error) {
  const AVCodec* codec = nullptr;
  // The encoder's rate may differ from the incoming one: Opus is run at 48000, and the resampler
  // bridges the two, turning 441 frames at 44100 into about 480.
  int rate = settings.sampleRate;
  switch (settings.format) {
    case FORMAT::MP4: codec = avcodec_find_encoder(AV_CODEC_ID_AAC); break;
    case FORMAT::WEBM: codec = avcodec_find_encoder_by_name("libopus"); rate = 48000; break;
    case FORMAT::PNG:
    case FORMAT::PNGSEQUENCE: codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE); break;
    default: break;
  }
  // A GIF with sound switched on ends here too, since the switch leaves its codec null.
  if (codec == nullptr) {
    error = std::string("this FFmpeg has no sound encoder for ") + FORMATNAME(settings.format);
    return false;
  }
  s.audio.context = avcodec_alloc_context3(codec);
  AVCodecContext* a = s.audio.context;
  a->sample_rate = rate;
  av_channel_layout_default(&a->ch_layout, 2);
  a->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  if (settings.format == FORMAT::WEBM) a->sample_fmt = AV_SAMPLE_FMT_FLT;
  a->bit_rate = settings.format == FORMAT::MP4 ? 160000 : 128000;
  a->time_base = AVRational{1, rate};
  // The container is there whenever sound is on: openContainer makes one for MP4 and WebM, and a
  // wav for the picture formats.
  if (s.container->oformat->flags & AVFMT_GLOBALHEADER) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int result = avcodec_open2(a, codec, nullptr);
  if (result < 0) {
    error = std::string("cannot start the ") + codec->name + " encoder: " + averror(result);
    return false;
  }
  s.audio.stream = avformat_new_stream(s.container, nullptr);
  avcodec_parameters_from_context(s.audio.stream->codecpar, a);
  s.audio.stream->time_base = a->time_base;
  AVChannelLayout stereo;
  av_channel_layout_default(&stereo, 2);
  // Input is fixed as interleaved stereo floats, the form SOUND takes. Output follows the opened
  // coder's layout and format, so this has to come after avcodec_open2.
  if (swr_alloc_set_opts2(&s.resampler, &a->ch_layout, a->sample_fmt, rate, &stereo, AV_SAMPLE_FMT_FLT,
                          settings.sampleRate, 0, nullptr) < 0 ||
      swr_init(s.resampler) < 0) {
    error = "cannot convert the sound";
    return false;
  }
  // 4096 samples is only the starting size; the FIFO grows when more is written.
  s.fifo = av_audio_fifo_alloc(a->sample_fmt, 2, 4096);
  s.soundFrame = av_frame_alloc();
  return true;
}

// Runs after openVideo and openSound, because a container takes no new streams once its header is
// written.
bool writeHeader(Encoder::State& s, const ENCODERSETTINGS& settings, std::string& error) {
  if (s.container == nullptr) return true;
  int result = avio_open(&s.container->pb, s.containerPart.c_str(), AVIO_FLAG_WRITE);
  if (result < 0) {
    error = "cannot write " + s.containerFinal + ": " + averror(result);
    return false;
  }
  AVDictionary* options = nullptr;
  // The index first, so that players start before the whole file has arrived.
  if (settings.format == FORMAT::MP4) av_dict_set(&options, "movflags", "+faststart", 0);
  if (settings.format == FORMAT::GIF) {
    av_dict_set(&options, "loop", "0", 0);  // for ever
    av_dict_set_int(&options, "final_delay", s.gif.FINALDELAY(), 0);
  }
  // The call leaves in options the entries it did not use, so the dictionary is freed on success
  // and on failure alike.
  result = avformat_write_header(s.container, &options);
  av_dict_free(&options);
  if (result < 0) {
    error = "cannot write " + s.containerFinal + ": " + averror(result);
    return false;
  }
  return true;
}

}  // namespace

Encoder::Encoder() = default;

Encoder::~Encoder() {
  // A std::thread that is still joinable ends the program when destroyed, so an open recording has
  // to be joined here. After WAIT open_ is false and the finished files are left alone.
  if (open_) CANCEL();
}

bool Encoder::OPEN(const ENCODERSETTINGS& settings, std::string& error) {
  // openFiles may stop at many points; all of them are cleaned up here. removeWritten goes before
  // the reset because the temporary names live in the state.
  if (openFiles(settings, error)) return true;
  removeWritten();
  state_.reset();
  return false;
}

bool Encoder::openFiles(const ENCODERSETTINGS& settings, std::string& error) {
  // FFmpeg's own notes (encoder settings, statistics) would land on the editor's stderr.
  static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
  (void)quiet;
  settings_ = settings;
  // The copy is corrected, not the caller's settings, and the steps below are given the copy, so
  // the GIF timing gets at least one picture.
  if (settings_.frames <= 0) settings_.frames = 1;
  state_ = std::make_unique<State>();
  State& s = *state_;
  if (settings.width <= 0 || settings.height <= 0 || settings.fps <= 0) {
    error = "no picture to record";
    return false;
  }
  // The folder must take the pictures: tried (with a temporary of our own) before anything is rendered.
  if (isPictures(settings.format)) {
    const std::string first = settings.format == FORMAT::PNGSEQUENCE ? SEQUENCENAME(settings.path, 1) : settings.path;
    std::string probe;
    if (!makeTemporary(first, probe, error)) return false;
    std::error_code ec;
    fs::remove(probe, ec);
  }
  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();
  if (!openContainer(s, settings_, error) || !openVideo(s, settings_, error)) return false;
  if (settings.format == FORMAT::GIF && !openPalette(s, settings_, error)) return false;
  if (settings.sound && !openSound(s, settings_, error)) return false;
  if (!writeHeader(s, settings_, error)) return false;

  // No lock is needed for these: the thread that shares them does not exist yet.
  closing_ = failed_ = ended_ = finishedOk_ = false;
  stopping_ = false;
  stepsDone_ = 0;
  error_.clear();
  finalFiles_.clear();
  open_ = true;
  // Starting the thread is the last step, so no path that returns false leaves it running.
  thread_ = std::thread([this] { run(); });
  return true;
}

std::vector<uint8_t> Encoder::BUFFER() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Widened before multiplying, so that a large picture does not overflow an int.
  const size_t bytes = static_cast<size_t>(settings_.width) * settings_.height * 4;
  if (!spare_.empty()) {
    std::vector<uint8_t> buffer = std::move(spare_.back());
    spare_.pop_back();
    // A recycled buffer may come back empty: in the PNG format processPicture swaps the first
    // picture for a vector that holds nothing yet.
    buffer.resize(bytes);
    return buffer;
  }
  return std::vector<uint8_t>(bytes);
}

void Encoder::FRAME(std::vector<uint8_t>&& rgba) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Only pictures count towards the limit, so queued sound never holds up the renderer. A failed
  // or stopped encoder also ends the wait, as no one would empty the queue any more.
  changed_.wait(lock, [this] {
    size_t pictures = 0;
    for (const Item& item : queue_) pictures += item.video ? 1 : 0;
    return pictures < QUEUED_FRAMES || failed_ || stopping_;
  });
  // The picture is dropped without a word; the reason for a failure comes from WAIT.
  if (failed_ || stopping_) return;
  queue_.push_back(Item{true, std::move(rgba)});
  changed_.notify_all();
}

void Encoder::SOUND(const float* stereo, int frames) {
  if (!settings_.sound || frames <= 0) return;
  // The samples are copied before the lock is taken, which keeps it short and leaves the caller
  // free to reuse its array. 1024 frames make 8192 bytes. Sound never waits for room in the queue.
  std::vector<uint8_t> bytes(static_cast<size_t>(frames) * 2 * sizeof(float));
  std::memcpy(bytes.data(), stereo, bytes.size());
  std::lock_guard<std::mutex> lock(mutex_);
  if (failed_ || stopping_) return;
  queue_.push_back(Item{false, std::move(bytes)});
  changed_.notify_all();
}

void Encoder::run() {
  for (;;) {
    Item item;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty() || closing_ || stopping_; });
      // Tested before the queue, so a cancel drops whatever is still waiting.
      if (stopping_) break;
      // CLOSE takes effect only on an empty queue, so everything handed over before it is encoded
      // first.
      if (queue_.empty() && closing_) {
        // The finish may take long, and ENDED and CANCEL need the mutex meanwhile.
        lock.unlock();
        const bool ok = finishFiles();
        lock.lock();
        finishedOk_ = ok;
        break;
      }
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    // Encoding runs without the lock, so the renderer can queue the next picture at the same time.
    const bool ok = process(item);
    std::lock_guard<std::mutex> lock(mutex_);
    // Picture buffers go back to BUFFER. Sound pieces vary in length and are simply freed.
    if (item.video) spare_.push_back(std::move(item.data));
    if (!ok) failed_ = true;
    changed_.notify_all();
    if (!ok) break;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Every way out of the loop, whether finished, failed or cancelled, passes here, so a waiting
  // ENDED always learns of it.
  ended_ = true;
  changed_.notify_all();
}

// On the encoder's thread: one picture or a piece of sound into the files.
bool Encoder::process(Item& item) {
  if (item.video) return processPicture(item.data);
  State& s = *state_;
  if (s.resampler == nullptr) return true;
  const double start = now();
  const int inFrames = static_cast<int>(item.data.size() / (2 * sizeof(float)));
  // An upper bound that includes samples the resampler still holds from earlier calls; the real
  // number is what swr_convert returns.
  const int room = swr_get_out_samples(s.resampler, inFrames);
  uint8_t** planes = nullptr;
  av_samples_alloc_array_and_samples(&planes, nullptr, 2, room, s.audio.context->sample_fmt, 0);
  const uint8_t* in[1] = {item.data.data()};
  const int got = swr_convert(s.resampler, planes, room, in, inFrames);
  if (got > 0) av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(planes), got);
  // FFmpeg allocates the samples and the array of plane pointers separately, and planes[0] is the
  // start of the samples. It must go first, as the array holds the only pointer to it.
  av_freep(&planes[0]);
  av_freep(&planes);
  s.times.convert += now() - start;
  const double encodeStart = now();
  const bool ok = s.encodeSound(false, error_);
  s.times.encode += now() - encodeStart;
  return ok;
}

bool Encoder::processPicture(std::vector<uint8_t>& rgba) {
  State& s = *state_;
  const double start = now();
  // Counts every picture handed over, including those a GIF skips, since the timing works on the
  // recording's own numbering.
  const int64_t index = s.frames++;
  if (settings_.format == FORMAT::PNG) {
    // Only the last picture is wanted: kept until the end.
    s.lastPicture.swap(rgba);
    s.times.convert += now() - start;
    return true;
  }
  int64_t shownFrom = 0;
  if (settings_.format == FORMAT::GIF && !s.gif.SHOWN(index, shownFrom)) return true;  // between two of the GIF's
  s.convertUp(rgba.data(), settings_.width, settings_.height);
  // In the units of the coder's time base: hundredths of a second for a GIF, the picture's number
  // otherwise.
  s.frame->pts = settings_.format == FORMAT::GIF ? shownFrom : index;
  s.times.convert += now() - start;

  const double encodeStart = now();
  bool ok = true;
  if (settings_.format == FORMAT::GIF) {
    // GL's alpha is whatever the passes left in it; the palette would take low alpha for
    // transparency, and the GIF is opaque.
    const int stride = settings_.width * 4;
    for (int y = 0; y < settings_.height; ++y) {
      // A row in the frame may be padded, so linesize finds it, while only width x 4 bytes of it
      // are written to the held file.
      uint8_t* row = s.frame->data[0] + static_cast<size_t>(y) * s.frame->linesize[0];
      for (int x = 0; x < settings_.width; ++x) row[x * 4 + 3] = 0xFF;  // RGB32 is B, G, R, A in memory
    }
    // Kept for the second pass, and counted into the palette now.
    for (int y = 0; y < settings_.height && ok; ++y)
      ok = std::fwrite(s.frame->data[0] + static_cast<size_t>(y) * s.frame->linesize[0], 1, stride, s.held) ==
           static_cast<size_t>(stride);
    // The palette is counted on 6 bits a channel: a glow's gradients hold millions of colours, and
    // the palette's median cut over all of them would take longer than the recording; the
    // pictures are mapped from their full colours.
    for (int y = 0; ok && y < settings_.height; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(s.frame->data[0] + static_cast<size_t>(y) * s.frame->linesize[0]);
      // Clears the low two bits of each colour, so 0x87 becomes 0x84, and leaves alpha at FF. It
      // must follow the fwrite above, or the held pictures would lose those bits too.
      for (int x = 0; x < settings_.width; ++x) row[x] &= 0xFFFCFCFCu;
    }
    if (!ok) error_ = "cannot hold the GIF's pictures: " + std::string(std::strerror(errno));
    // Pushed: counted now, on this thread while the next frame renders, not held until the end.
    else if (av_buffersrc_add_frame_flags(s.paletteIn, s.frame, AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_PUSH) < 0) {
      error_ = "the GIF's palette filter failed";
      ok = false;
    }
    // Noted only once the picture is both held and counted, so the n-th start belongs to the n-th
    // picture in the held file.
    if (ok) s.heldStarts.push_back(shownFrom);
  } else if (settings_.format == FORMAT::PNGSEQUENCE) {
    const std::string final = SEQUENCENAME(settings_.path, static_cast<int>(index + 1));
    std::string part;
    ok = makeTemporary(final, part, error_);
    if (ok) {
      // Listed before it is written, so that removeWritten also deletes a picture whose writing
      // failed.
      s.pictures.emplace_back(part, final);
      ok = writePicture(s.picture.context, s.frame, s.packet, part, final, error_);
    }
  } else {
    ok = drain(s.container, s.video, s.frame, s.packet, error_);
  }
  s.times.encode += now() - encodeStart;
  return ok;
}

int64_t Encoder::FINISHSTEPS() const {
  // Worked out from the settings instead of the state's own timing, which the encoder's thread is
  // using.
  return settings_.format == FORMAT::GIF ? GifTiming(settings_.frames, settings_.fps).SHOWNFRAMES() : 0;
}

// On the encoder's thread once the last picture is in: the sound's end, the pictures' end, the
// container's end, then everything into place.
bool Encoder::finishFiles() {
  State& s = *state_;
  const double start = now();
  bool ok = !failed_;
  if (ok && s.resampler != nullptr) {
    // What the resampler still holds, then the FIFO's rest as a short last frame.
    const int room = swr_get_out_samples(s.resampler, 0) + 64;
    uint8_t** planes = nullptr;
    av_samples_alloc_array_and_samples(&planes, nullptr, 2, room, s.audio.context->sample_fmt, 0);
    // A null input makes the resampler give out its remaining samples.
    const int got = swr_convert(s.resampler, planes, room, nullptr, 0);
    if (got > 0) av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(planes), got);
    av_freep(&planes[0]);
    av_freep(&planes);
    ok = s.encodeSound(true, error_);
  }
  if (ok && settings_.format == FORMAT::GIF) {
    ok = finishGif();
  } else if (ok && (settings_.format == FORMAT::MP4 || settings_.format == FORMAT::WEBM)) {
    // A null frame brings out the pictures the encoder held back; without it the end of the video
    // would be missing.
    ok = drain(s.container, s.video, nullptr, s.packet, error_);
  } else if (ok && settings_.format == FORMAT::PNG) {
    // The kept picture is empty when FRAME was never called.
    ok = !s.lastPicture.empty();
    if (!ok) error_ = "no picture was recorded";
    std::string part;
    if (ok) ok = makeTemporary(settings_.path, part, error_);
    if (ok) {
      s.pictures.emplace_back(part, settings_.path);
      s.convertUp(s.lastPicture.data(), settings_.width, settings_.height);
      ok = writePicture(s.picture.context, s.frame, s.packet, part, settings_.path, error_);
    }
  }
  // A cancel during the steps above skips the trailer and the renames.
  if (ok && stopping_) ok = false;
  if (ok && s.container != nullptr) {
    const int result = av_write_trailer(s.container);
    if (result < 0) error_ = "writing failed: " + averror(result);
    // Closing flushes the last bytes, so its result decides too. It must be over before the file
    // is renamed.
    ok = result >= 0 && avio_closep(&s.container->pb) >= 0;
    if (!ok && error_.empty()) error_ = "cannot close " + s.containerPart;
  }
  s.times.encode += now() - start;
  if (ok && !stopping_) ok = moveIntoPlace();
  if (ok && settings_.format == FORMAT::PNGSEQUENCE) clearOlderFrames();
  if (!ok) {
    std::error_code ec;
    // When a rename fails halfway, the files already under their final names are removed as well,
    // so no partial set remains.
    for (const std::string& file : finalFiles_) fs::remove(file, ec);
    finalFiles_.clear();
    removeWritten();
  }
  return ok;
}


// The pictures, then the container (or the sound beside the pictures), each over any older file.
bool Encoder::moveIntoPlace() {
  State& s = *state_;
  // A copy, so that the state's lists stay complete until every move has worked; after a failure
  // removeWritten still finds the temporaries not yet moved.
  std::vector<std::pair<std::string, std::string>> moves = s.pictures;
  if (s.container != nullptr) moves.emplace_back(s.containerPart, s.containerFinal);
  for (const auto& [part, final] : moves) {
    std::error_code ec;
    // The temporary lies in the same folder, so this is a plain rename that replaces an older file
    // in one step, without copying data.
    fs::rename(part, final, ec);
    if (ec) {
      error_ = "cannot write " + final + ": " + ec.message();
      return false;
    }
    // Remembered so that a later failure or a cancel can take the file away again.
    finalFiles_.push_back(final);
  }
  s.pictures.clear();
  s.containerPart.clear();
  return true;
}

// A sequence's earlier recording to the same pattern: its frames past this one's last go, once this
// one is in place, so the folder holds one recording.
void Encoder::clearOlderFrames() {
  const fs::path pattern(settings_.path);
  const fs::path folder = pattern.parent_path().empty() ? fs::path(".") : pattern.parent_path();
  std::error_code ec;
  std::vector<fs::path> older;
  // An error ends the search quietly: frames left over do not spoil a recording that is already in
  // place.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const long long index = SEQUENCEINDEX(settings_.path, it->path().filename().string());
    // Files are numbered from 1, so after 120 pictures number 120 is this recording's last and 121
    // onwards are older.
    if (index > state_->frames) older.push_back(it->path());
  }
  // Deleted only after the search, so the folder does not change while it is being read.
  for (const fs::path& file : older) fs::remove(file, ec);
}

void Encoder::CLOSE() {
  std::lock_guard<std::mutex> lock(mutex_);
  closing_ = true;
  changed_.notify_all();
}

bool Encoder::ENDED(double waitSeconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A negative wait counts as 0 and just asks. The predicate covers an end that came before the
  // call as well as chance wake-ups.
  return changed_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, waitSeconds)), [this] { return ended_; });
}

bool Encoder::WAIT(std::string& error) {
  if (!open_) {
    error = "nothing was recorded";
    return false;
  }
  // Without this the join would never return if the caller had not called CLOSE. Calling it twice
  // only sets the flag again.
  CLOSE();
  if (thread_.joinable()) thread_.join();
  // Keeps the destructor from calling CANCEL, which would delete the finished files. It also makes
  // a second WAIT return false.
  open_ = false;
  if (!finishedOk_) {
    removeWritten();
    error = error_.empty() ? "encoding failed" : error_;
    return false;
  }
  return true;
}

bool Encoder::FINISH(std::string& error) {
  CLOSE();
  return WAIT(error);
}

void Encoder::CANCEL() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock although it is atomic: otherwise a waiter that had just tested its
    // condition could miss the notify and sleep on.
    stopping_ = true;
    changed_.notify_all();
  }
  // The thread must be gone before anything is removed, or it could still write or rename files.
  if (thread_.joinable()) thread_.join();
  // Cancelled is cancelled: a finish that got to its end just before goes too.
  std::error_code ec;
  for (const std::string& file : finalFiles_) fs::remove(file, ec);
  finalFiles_.clear();
  removeWritten();
  open_ = false;
}

void Encoder::removeWritten() {
  // Nothing to do before OPEN or after a failed one. Names are cleared as they go, so a second
  // call does no harm, and a file that is already gone is not an error.
  if (!state_) return;
  State& s = *state_;
  std::error_code ec;
  // Closed before its file is deleted; avio_closep also sets the pointer to null, so it is not
  // closed twice.
  if (s.container != nullptr && s.container->pb != nullptr) avio_closep(&s.container->pb);
  if (!s.containerPart.empty()) fs::remove(s.containerPart, ec);
  s.containerPart.clear();
  for (const auto& picture : s.pictures) fs::remove(picture.first, ec);
  s.pictures.clear();
}

ENCODERTIMES Encoder::TIMES() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The state outlives WAIT, so the times can still be read after the finish; without a state they
  // are zero.
  return state_ ? state_->times : ENCODERTIMES{};
}

}  // namespace RECORD
