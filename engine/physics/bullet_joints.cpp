// Joints: fixed and character joints as Bullet constraints, spring joints as a force we
// apply ourselves; all break on force (N) and torque (N·m) measured after each step.

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.h"
#include "engine/physics/bullet_world_impl.h"

namespace engine::physics {
namespace {

// Joint slots hold a description and rest frames, from which BuildConstraint makes a Bullet
// constraint for fixed and character joints, or just switches off collision between the two bodies
// for springs. Springs get their force from ApplySpringJoints, which must run before a step.
// CheckJointBreaks reads the solver's feedback and so must run after it. Both end an overloaded
// joint through BreakJoint, which queues the measured load. Destroyed slots return through a free
// list with a new generation, so old handles stop matching.
Quat BasisFromAxes(const Vec3& axis, const Vec3& swingAxis) {
  Vec3 x = axis.Normalized();
  if (x.SqrLength() == 0.0f) x = Vec3::Right();
  // Taking out the part of swingAxis along x leaves y square to it: x (1,0,0) with swingAxis
  // (1,1,0) gives (0,1,0).
  Vec3 y = swingAxis - x * Vec3::Dot(swingAxis, x);
  y = y.Normalized();
  if (y.SqrLength() == 0.0f) {
    // A swing axis that is zero or parallel to x leaves nothing, so a helper direction well away
    // from x is used. For x (0,1,0) the helper is Right, and the two cross products give y =
    // (1,0,0).
    y = Vec3::Cross(std::fabs(x.y) < 0.9f ? Vec3::Up() : Vec3::Right(), x).Normalized();
    y = Vec3::Cross(x, y);
  }
  const Vec3 z = Vec3::Cross(x, y);
  // The matrix is filled row by row, so x, y and z become its columns and the rotation carries the
  // frame's x onto the joint axis.
  btMatrix3x3 m(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
  btQuaternion q;
  m.getRotation(q);
  return FromBt(q).Normalized();
}

}  // namespace

void PhysicsWorld::Impl::RemoveConstraint(JointSlot& j) {
  // Bullet holds a raw pointer to the constraint, so it must leave the world before reset()
  // deletes it.
  if (j.constraint && j.inWorld) world->removeConstraint(j.constraint.get());
  j.inWorld = false;
  j.constraint.reset();
  // A spring has no Bullet constraint; what BuildConstraint set up for it is the ignored collision
  // pair, undone here while both bodies still exist.
  if (j.desc.kind == JointKind::Spring && j.used) {
    BodySlot* a = Body(j.desc.body);
    BodySlot* b = Body(j.desc.connectedBody);
    if (a && b) {
      a->rb->setIgnoreCollisionCheck(b->rb.get(), false);
    }
  }
}

// Rebuilds from the description and the stored frame rotations, not from the current poses, so a
// rebuild keeps the rest orientation even if the bodies have drifted. A broken joint stays without
// a constraint.
void PhysicsWorld::Impl::BuildConstraint(uint32_t index) {
  JointSlot& j = joints[index];
  RemoveConstraint(j);
  if (j.broken) return;
  BodySlot* a = Body(j.desc.body);
  if (!a) return;
  BodySlot* b = j.desc.connectedBody.Empty() ? nullptr : Body(j.desc.connectedBody);
  if (j.desc.kind == JointKind::Spring) {
    if (b) a->rb->setIgnoreCollisionCheck(b->rb.get(), true);
    return;
  }
  // Bullet measures frames from the centre of mass, anchors count from the object's origin. Anchor
  // (0,1,0) with centre of mass (0,0.4,0) becomes (0,0.6,0).
  const btTransform frameA(ToBt(j.frameRotationA), ToBt(j.desc.anchor - a->centerOfMass));
  const btTransform frameB =
      b ? btTransform(ToBt(j.frameRotationB), ToBt(j.desc.connectedAnchor - b->centerOfMass))
        : btTransform(ToBt(j.frameRotationB), ToBt(j.desc.connectedAnchor));
  btRigidBody& rbB = b ? *b->rb : *fixedBody;
  if (j.desc.kind == JointKind::Fixed) {
    j.constraint = std::make_unique<btFixedConstraint>(*a->rb, rbB, frameA, frameB);
  } else {
    auto cone = std::make_unique<btConeTwistConstraint>(*a->rb, rbB, frameA, frameB);
    // Bullet takes one symmetric twist span, so the wider limit wins: -20 and 70 degrees allow 70
    // either way.
    const float twist = std::max(std::fabs(j.desc.lowTwistLimit), std::fabs(j.desc.highTwistLimit));
    // Bullet's first swing span turns about the frame's z axis, the second about y; the
    // swing axis (y) carries swing 1.
    cone->setLimit(mathf::Clamp(j.desc.swing2Limit, 0.0f, 177.0f) * mathf::kDeg2Rad,
                   mathf::Clamp(j.desc.swing1Limit, 0.0f, 177.0f) * mathf::kDeg2Rad,
                   mathf::Clamp(twist, 0.0f, 177.0f) * mathf::kDeg2Rad);
    j.constraint = std::move(cone);
  }
  // The feedback outlives each rebuild, as RemoveConstraint leaves it alone; Bullet writes through
  // this raw pointer while the constraint is in the world.
  if (!j.feedback) j.feedback = std::make_unique<btJointFeedback>();
  j.constraint->setJointFeedback(j.feedback.get());
  world->addConstraint(j.constraint.get(), true);
  j.inWorld = true;
  a->rb->activate();
  if (b) b->rb->activate();
}

// Constraint frames hold offsets from the centre of mass, so they must be rebuilt when a body's
// mass layout changes. Springs work theirs out anew at each application and are skipped.
void PhysicsWorld::Impl::RefreshJointsOf(uint32_t bodyIndex) {
  BodySlot& b = bodies[bodyIndex];
  for (uint32_t ji : b.joints) {
    JointSlot& j = joints[ji];
    if (j.used && !j.broken && j.desc.kind != JointKind::Spring) BuildConstraint(ji);
  }
}

// The slot stays in use with broken set, so the handle remains valid until DestroyJoint. Both
// bodies are woken so that they react to the lost support.
void PhysicsWorld::Impl::BreakJoint(uint32_t index, float force, float torque) {
  JointSlot& j = joints[index];
  RemoveConstraint(j);
  j.broken = true;
  breaks.push_back({JointHandle{index, j.generation}, force, torque});
  if (BodySlot* a = Body(j.desc.body)) a->rb->activate();
  if (BodySlot* b = Body(j.desc.connectedBody)) b->rb->activate();
}

void PhysicsWorld::Impl::ApplySpringJoints() {
  // Slot 0 is never a joint: index 0 marks the end of the free list.
  for (size_t i = 1; i < joints.size(); ++i) {
    JointSlot& j = joints[i];
    if (!j.used || j.broken || j.desc.kind != JointKind::Spring) continue;
    BodySlot* a = Body(j.desc.body);
    if (!a) continue;
    BodySlot* b = j.desc.connectedBody.Empty() ? nullptr : Body(j.desc.connectedBody);
    Vec3 pa, pb;
    Quat qa, qb;
    ObjectPose(*a, pa, qa);
    const Vec3 anchorA = pa + qa * j.desc.anchor;
    Vec3 anchorB = j.desc.connectedAnchor;
    if (b) {
      ObjectPose(*b, pb, qb);
      anchorB = pb + qb * j.desc.connectedAnchor;
    }
    const Vec3 delta = anchorA - anchorB;
    const float d = delta.Length();
    // Between minDistance and maxDistance the spring is slack and not even damped. With limits 0.5
    // and 1, a distance of 1.2 gives 0.2, 0.3 gives -0.2 and 0.8 gives 0.
    float stretch = 0.0f;
    if (d > j.desc.maxDistance) {
      stretch = d - j.desc.maxDistance;
    } else if (d < j.desc.minDistance) {
      stretch = d - j.desc.minDistance;
    }
    if (stretch == 0.0f || d < 1e-6f) continue;
    const Vec3 n = delta / d;
    const btVector3 relA = ToBt(anchorA) - a->rb->getCenterOfMassPosition();
    Vec3 relativeVelocity = FromBt(a->rb->getVelocityInLocalPoint(relA));
    btVector3 relB(0, 0, 0);
    if (b) {
      relB = ToBt(anchorB) - b->rb->getCenterOfMassPosition();
      relativeVelocity -= FromBt(b->rb->getVelocityInLocalPoint(relB));
    }
    // Positive pulls A towards B. Spring 100, stretch 0.2 and damper 5 with the anchors parting at
    // 1 m/s give 20 + 5 = 25 N.
    const float magnitude =
        j.desc.spring * stretch + j.desc.damper * Vec3::Dot(relativeVelocity, n);
    const Vec3 force = n * -magnitude;
    const float size = std::fabs(magnitude);
    // Tested before the force is applied, so the load that breaks the spring never reaches the
    // bodies. Pushing counts as much as pulling.
    if (size >= j.desc.breakForce) {
      BreakJoint(static_cast<uint32_t>(i), size, 0.0f);
      continue;
    }
    if (!a->desc.isKinematic) {
      a->rb->applyForce(ToBt(force), relA);
      if (size > 1e-4f) a->rb->activate();
    }
    if (b && !b->desc.isKinematic) {
      b->rb->applyForce(ToBt(-force), relB);
      if (size > 1e-4f) b->rb->activate();
    }
  }
}

void PhysicsWorld::Impl::CheckJointBreaks() {
  for (size_t i = 1; i < joints.size(); ++i) {
    JointSlot& j = joints[i];
    // Springs never set inWorld, so they are passed over here.
    if (!j.used || j.broken || !j.inWorld || !j.feedback) continue;
    if (std::isinf(j.desc.breakForce) && std::isinf(j.desc.breakTorque)) continue;
    const BodySlot* a = Body(j.desc.body);
    if (!a) continue;
    const btVector3 force = j.feedback->m_appliedForceBodyA;
    // The solver's torque includes the moment of the linear force about A's centre of
    // mass; what the joint itself carries is the torque about its anchor.
    Vec3 p;
    Quat q;
    ObjectPose(*a, p, q);
    const btVector3 anchor = ToBt(p + q * j.desc.anchor);
    // A sideways force of 10 N at an arm of 0.5 m accounts for 5 N·m of the reported torque, which
    // is taken off.
    const btVector3 arm = anchor - a->rb->getCenterOfMassPosition();
    const btVector3 torque = j.feedback->m_appliedTorqueBodyA - arm.cross(force);
    const float f = force.length(), t = torque.length();
    if (f >= j.desc.breakForce || t >= j.desc.breakTorque) {
      BreakJoint(static_cast<uint32_t>(i), f, t);
    }
  }
}

// ---------------------------------------------------------------------------------------

JointHandle PhysicsWorld::CreateJoint(const JointDesc& desc, void* user) {
  Impl& w = *_impl;
  w.Flush();
  BodySlot* a = w.Body(desc.body);
  if (!a) return {};
  BodySlot* b = desc.connectedBody.Empty() ? nullptr : w.Body(desc.connectedBody);
  // An empty connectedBody ties the joint to the world, but a named one must exist and differ from
  // the first body.
  if (!desc.connectedBody.Empty() && (!b || desc.connectedBody == desc.body)) return {};
  uint32_t index;
  if (w.freeJoint != 0) {
    index = w.freeJoint;
    w.freeJoint = w.joints[index].nextFree;
  } else {
    index = static_cast<uint32_t>(w.joints.size());
    w.joints.emplace_back();
  }
  // Taken only after emplace_back, which may move the slots.
  JointSlot& j = w.joints[index];
  const uint32_t generation = j.generation;
  j = JointSlot{};
  j.generation = generation;
  j.used = true;
  j.user = user;
  j.desc = desc;
  // NaN would fail every comparison; infinity says the same plainly and lets CheckJointBreaks skip
  // the joint.
  if (std::isnan(j.desc.breakForce)) j.desc.breakForce = kInfinity;
  if (std::isnan(j.desc.breakTorque)) j.desc.breakTorque = kInfinity;
  j.desc.spring = std::max(j.desc.spring, 0.0f);
  j.desc.damper = std::max(j.desc.damper, 0.0f);
  j.desc.maxDistance = std::max(j.desc.maxDistance, j.desc.minDistance);
  // The joint's rest orientation is the bodies' relative orientation right now.
  Vec3 pa, pb;
  Quat qa, qb;
  w.ObjectPose(*a, pa, qa);
  j.frameRotationA = desc.kind == JointKind::Character ? BasisFromAxes(desc.axis, desc.swingAxis)
                                                       : Quat::Identity();
  const Quat frameWorld = qa * j.frameRotationA;
  if (b) {
    w.ObjectPose(*b, pb, qb);
    // Makes both frames coincide in the world now, so the joint starts at zero angle. With A
    // turned 90 degrees about an axis, B 30 about the same one and an identity frame on A, B's
    // frame is 60.
    j.frameRotationB = (qb.Inverse() * frameWorld).Normalized();
  } else {
    j.frameRotationB = frameWorld;
  }
  a->joints.push_back(index);
  if (b) b->joints.push_back(index);
  w.BuildConstraint(index);
  return {index, j.generation};
}

void PhysicsWorld::DestroyJoint(JointHandle joint) {
  Impl& w = *_impl;
  JointSlot* j = w.Joint(joint);
  if (!j) return;
  w.RemoveConstraint(*j);
  for (BodyHandle h : {j->desc.body, j->desc.connectedBody}) {
    if (BodySlot* b = w.Body(h)) {
      b->joints.erase(std::remove(b->joints.begin(), b->joints.end(), joint.index),
                      b->joints.end());
    }
  }
  JointSlot& slot = w.joints[joint.index];
  // Generation 0 is skipped when the counter wraps.
  const uint32_t generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
  slot = JointSlot{};
  slot.generation = generation;
  slot.nextFree = w.freeJoint;
  w.freeJoint = joint.index;
}

bool PhysicsWorld::IsValid(JointHandle joint) const {
  return _impl->Joint(joint) != nullptr;
}

void* PhysicsWorld::UserOf(JointHandle joint) const {
  const JointSlot* j = _impl->Joint(joint);
  return j ? j->user : nullptr;
}

bool PhysicsWorld::IsBroken(JointHandle joint) const {
  const JointSlot* j = _impl->Joint(joint);
  // A handle that no longer resolves counts as broken.
  return !j || j->broken;
}

void PhysicsWorld::SetBreakLimits(JointHandle joint, float breakForce, float breakTorque) {
  JointSlot* j = _impl->Joint(joint);
  if (!j) return;
  j->desc.breakForce = std::isnan(breakForce) ? kInfinity : breakForce;
  j->desc.breakTorque = std::isnan(breakTorque) ? kInfinity : breakTorque;
  // A lowered limit must be able to act on bodies that rest.
  if (BodySlot* a = _impl->Body(j->desc.body)) a->rb->activate();
}

void PhysicsWorld::SetSpringAnchors(JointHandle joint, const Vec3& anchor,
                                    const Vec3& connectedAnchor) {
  JointSlot* j = _impl->Joint(joint);
  // Springs read their anchors at each application; a constraint's frames were fixed when it was
  // built.
  if (!j || j->desc.kind != JointKind::Spring) return;
  j->desc.anchor = anchor;
  j->desc.connectedAnchor = connectedAnchor;
  if (BodySlot* a = _impl->Body(j->desc.body)) a->rb->activate();
}

void PhysicsWorld::SetSpring(JointHandle joint, float spring, float damper, float minDistance,
                             float maxDistance) {
  JointSlot* j = _impl->Joint(joint);
  if (!j) return;
  j->desc.spring = std::max(spring, 0.0f);
  j->desc.damper = std::max(damper, 0.0f);
  j->desc.minDistance = minDistance;
  j->desc.maxDistance = std::max(maxDistance, minDistance);
  if (BodySlot* a = _impl->Body(j->desc.body)) a->rb->activate();
}

}  // namespace engine::physics
