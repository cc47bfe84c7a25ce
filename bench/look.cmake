# Painting an 80 x 18 push button in the XP look against Fusion painting the same button.
add_executable(look_bench look_bench.cpp)
target_link_libraries(look_bench PRIVATE qql_ui benchmark::benchmark qql_warnings)
