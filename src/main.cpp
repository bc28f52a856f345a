#include "startup/run_application.h"

int main() { tavel::run_application(); }
