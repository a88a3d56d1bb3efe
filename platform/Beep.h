#pragma once
// The short warning sound of the programs. Console programs make none; a windowed program
// installs the sound of its window system at start.
namespace plat {

using BeepSound = void (*)();

// Plays the installed sound; nothing when none is installed. Any thread.
void Beep();
// nullptr removes the sound. Set once at start, before other threads run.
void SetBeepSound(BeepSound sound);

}  // namespace plat
