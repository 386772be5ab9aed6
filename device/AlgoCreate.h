#pragma once
class KVAlgorithm;

// The device file's factory: the algorithm's KVAlgorithm interface, or none.
KVAlgorithm* AlgoCreate();

// Tests build other algorithms through the same start-up; nullptr restores this build's.
using AlgoFactory = KVAlgorithm* (*)();
void AlgoFactorySet(AlgoFactory factory);
