#pragma once
// The most particles the example emitters can have alive at a moment, from what their instances
// were set to over the recent past.
//
// An emitter instance owes rate * dt particles in each frame (dt is the wall time since its
// previous frame, at most 0.1 s) and spawns the whole ones; a new instance starts owing nothing.
// Each particle gets 0.1 * life * [0.7, 1.3) seconds, aged by wall time at every particle update,
// so none outlives 0.13 * life seconds plus the update that removes it. Particles also die earlier
// when slow, which only makes fewer.
//
// The sampler records, once per pass of the editor's loop (after the test's own actions), the
// summed rate and the longest life of the live emitter instances. A frame runs inside a pass and
// spawns at the rate recorded at the end of the pass before, over a time step lying within the two
// passes before it; so the rate over each span between records is taken as the largest of the
// rates recorded at its ends and the one before, and the window reaches back the longest life and
// three pass gaps. Every instance alive in the window may carry less than one owed particle into
// it: one more per instance.
#include <cmath>
#include <deque>
#include <algorithm>

namespace soak {

struct EMITTERSTATE {
  double rate = 0.0;         // particles per second, summed over the live emitter instances
  double longestLife = 0.0;  // seconds
  int instances = 0;
};

class ParticleBound {
 public:
  void record(double time, const EMITTERSTATE& state) {
    passes_.push_back({time, state});
    while (!passes_.empty() && passes_.front().time < time - HISTORY) passes_.pop_front();
  }

  // The bound just after the pass recorded last.
  double now() const {
    if (passes_.empty()) return 0.0;
    const double end = passes_.back().time;
    double life = 0.0, gap = 0.0;
    for (size_t i = 0; i < passes_.size(); ++i) {
      if (passes_[i].time < end - HISTORY / 2) continue;
      life = std::max(life, passes_[i].state.longestLife);
      if (i > 0) gap = std::max(gap, passes_[i].time - passes_[i - 1].time);
    }
    const double start = end - life - 3.0 * gap;
    double particles = 0.0;
    int instances = 0;
    for (size_t i = 1; i < passes_.size(); ++i) {
      const double from = std::max(passes_[i - 1].time, start), to = passes_[i].time;
      if (to <= start) continue;
      double rate = std::max(passes_[i - 1].state.rate, passes_[i].state.rate);
      if (i > 1) rate = std::max(rate, passes_[i - 2].state.rate);
      particles += rate * (to - from);
      instances = std::max({instances, passes_[i - 1].state.instances, passes_[i].state.instances});
    }
    return std::floor(particles) + instances + 1.0;
  }

  // Whether the history reaches back over the whole window the bound needs.
  bool covers(double life) const { return life < HISTORY / 2 - 5.0; }

 private:
  static constexpr double HISTORY = 60.0;  // seconds of passes kept
  struct PASS {
    double time;
    EMITTERSTATE state;
  };
  std::deque<PASS> passes_;
};

}  // namespace soak
