/*
 * Applies the heap policy first, then hands control to the application.
 */
#include "startup/run_application.h"
#include "tavel/heap_policy.h"

int main() {
  tavel::keep_heap_between_runs();
  tavel::run_application();
}
