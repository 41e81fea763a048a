#pragma once
// Inside the encoder (encoder.cpp and gif_finish.cpp): FFmpeg's side of an Encoder and the small
// helpers both files use. Not for other modules.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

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

#include "record/encoder.h"
#include "record/gif_timing.h"

namespace RECORD {
namespace encoding {

// The steady clock in seconds, for the times the benchmark reads.
double now();
// FFmpeg's text for an error code.
std::string averror(int code);

// One encoder with its stream in a container (or none for pictures).
struct Coder {
  AVCodecContext* context = nullptr;
  AVStream* stream = nullptr;
  ~Coder() { avcodec_free_context(&context); }
};

// The arguments of a filter graph's picture source.
std::string bufferArguments(int width, int height, int format, int timeBase);

// Sends one frame (null: the end) and writes every packet that comes out into the container.
bool drain(AVFormatContext* container, Coder& coder, AVFrame* frame, AVPacket* packet, std::string& error);

}  // namespace encoding

struct Encoder::State {
  // The container (MP4, WebM, GIF) or the .wav beside pictures.
  AVFormatContext* container = nullptr;
  std::string containerPart;  // its temporary name
  std::string containerFinal;
  encoding::Coder video;
  encoding::Coder audio;
  encoding::Coder picture;  // PNG
  SwsContext* scaler = nullptr;
  AVFrame* frame = nullptr;       // the converted picture
  AVFrame* soundFrame = nullptr;  // one encoder frame of sound
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVPacket* packet = nullptr;
  int64_t frames = 0;        // pictures taken
  int64_t soundSamples = 0;  // samples encoded (output rate)
  // Pictures: (temporary, final) names written so far; the last picture for a single PNG.
  std::vector<std::pair<std::string, std::string>> pictures;
  std::vector<uint8_t> lastPicture;
  // GIF: the palette is made from the whole recording, so the pictures shown wait in a file until
  // then, each with the hundredth it is shown from.
  GifTiming gif;
  std::vector<int64_t> heldStarts;
  AVFilterGraph* paletteGraph = nullptr;
  AVFilterContext* paletteIn = nullptr;
  AVFilterContext* paletteOut = nullptr;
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
      if (container->pb != nullptr) avio_closep(&container->pb);
      avformat_free_context(container);
    }
  }

  // One picture (RGBA, bottom row first, as GL reads it) into `frame` in the encoder's colours.
  void convertUp(const uint8_t* rgba, int width, int height) {
    const int stride = width * 4;
    const uint8_t* lastRow[1] = {rgba + static_cast<size_t>(height - 1) * stride};
    const int upwards[1] = {-stride};
    av_frame_make_writable(frame);
    sws_scale(scaler, lastRow, upwards, 0, height, frame->data, frame->linesize);
  }

  // Encodes the sound queued in the FIFO: whole encoder frames, and with `flush` the rest as a
  // short last frame and the encoder's end.
  bool encodeSound(bool flush, std::string& error);
};

}  // namespace RECORD
