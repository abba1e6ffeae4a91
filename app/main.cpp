/*
 * Parses the command line, then either leaves with its exit code or runs the application.
 */
#include "app/application.h"
#include "app/options.h"

int main(int argc, char** argv) {
  Brakkon::app::Options options;
  if (auto exitCode = Brakkon::app::ParseOptions(argc, argv, options)) return *exitCode;
  Brakkon::app::Application app(options);
  return app.Run();
}
