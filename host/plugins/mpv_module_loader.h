#pragma once

#include "platform/audio_player.h"

#include <QStringList>

#include <memory>

namespace halcyra::host {

// Loads the libmpv player module (once; it stays loaded) and makes a player with it.
// Looks next to the program, then in the installed program's private library folder, then
// (only for a program run from the build tree) where the build put the module.
// Throws AppError naming the places tried and why the module could not be used.
std::unique_ptr<AudioPlayer> makeMpvAudioPlayer();

// Where makeMpvAudioPlayer looks for the module, in order.
QStringList mpvModuleCandidates();

} // namespace halcyra::host
