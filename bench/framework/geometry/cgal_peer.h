#pragma once
// The peer library's triangulation of a simple polygon, behind a plain interface.
#include <array>
#include <vector>

namespace bench_peer {
// Triangles inside the polygon (given in order, either winding).
int TriangulatePolygon(const std::vector<std::array<double, 2>>& polygon);
}  // namespace bench_peer
