#include "solver/network.h"

namespace velk {

std::int16_t firstCount = 0;
std::int16_t middleCount = 0;
std::int16_t lastCount = 0;
Vertex sink = 0;

std::int16_t capacity[MaxVertex + 1] = {};
std::int32_t flow[MaxVertex + 1] = {};
VertexSet link[MaxVertex + 1] = {};
VertexSet adjacent[MaxVertex + 1] = {};

} // namespace velk
