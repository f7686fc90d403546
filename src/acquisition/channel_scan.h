// The channel scan: read channels 1 to channelCount, each followed by the caller's step.
#pragma once

#include <cstdint>

// The caller's step for one channel, run right after that channel has been read.
using ChannelStep = void (*)(std::uint8_t channel);

void readChannel(std::uint8_t channel);
void scanChannels(ChannelStep step);
