# make run   — set up, build and start the application
# make test  — set up, build and run every test suite
JOBS ?= $(shell nproc)

.PHONY: all setup build run test bench fuzz format clean

all: build

setup:
	scripts/setup

build: setup
	scripts/build default

run: build
	./build/default/src/kestrova

test: setup
	scripts/test

bench: setup
	scripts/build default
	scripts/bench

fuzz: setup
	scripts/fuzz

format:
	find src tests bench fuzz -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i

clean:
	rm -rf build ui/dist
