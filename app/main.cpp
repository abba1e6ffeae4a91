#include "app/application.h"
#include "app/options.h"

int main(int argc, char** argv) {
  brakkon::app::Options options;
  if (auto exitCode = brakkon::app::ParseOptions(argc, argv, options)) return *exitCode;
  brakkon::app::Application app(options);
  return app.Run();
}
