// The program without its search: it reads velk.in into the network and writes velk.out
// exactly as velk does. What velk costs beyond this is the search.
#include "solver/network.h"
#include "solver/places.h"
#include "textio/failure_stop.h"

int main() {
  velk::StartUp();
  velk::CheckStackRoom(0, velk::EntryCalls, velk::place::Entry);
  velk::LoadNetwork();
  velk::WriteResult();
  velk::NormalEnd();
}
