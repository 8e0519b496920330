#pragma once

// The named system colours a resource kind is tinted with. The drawing code decides the
// actual colour values; the model only names them.
enum class SystemColor { blue, orange, purple, red, pink, green, cyan, mint, indigo };
