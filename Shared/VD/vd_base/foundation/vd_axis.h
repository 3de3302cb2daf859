#pragma once

// Axis codes of the rotations, shears and constraints (module VD constants).
constexpr int X_AXIS = 0;
constexpr int Y_AXIS = 1;
constexpr int Z_AXIS = 2;
constexpr int NEGX_AXIS = 3;
constexpr int NEGY_AXIS = 4;
constexpr int NEGZ_AXIS = 5;
constexpr int FREE_AXIS = 6;
